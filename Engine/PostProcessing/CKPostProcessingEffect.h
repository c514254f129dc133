#pragma once
// One screen-space effect of the chain: a compiled effect file with a technique "PostProcess"
// and what its annotations say (the slot it writes, its user parameters and their sizes).
#include "Generic/ResultCodes.h"
#include "Platform/Effects/Effect.h"

#include <cstdint>
#include <memory>
#include <string>

class CKD3DWindow;

namespace KPostProcessing {

class CKPostProcessingEffect {
public:
    CKPostProcessingEffect() = default;
    virtual ~CKPostProcessingEffect();
    CKPostProcessingEffect(const CKPostProcessingEffect&) = delete;
    CKPostProcessingEffect& operator=(const CKPostProcessingEffect&) = delete;

    // Compiles the file (a program-relative path with backslashes) and reads its annotations;
    // pixel offsets named by "ConvertPixelsToTexels" become texture offsets for the back buffer's
    // size of this moment. A file that does not compile is logged and leaves the effect unloaded.
    KResult Init(std::uint32_t flags, const char16_t* fileName, CKD3DWindow* window);
    // Compiles the file again while the effect is in use. On success the new effect replaces the
    // old one (parameters the program changed keep their values where names and sizes match) and
    // its annotations are read again; on failure the old effect stays, messages gets the
    // compiler's lines ("file(line): error: ...") and the result is the failure.
    KResult Reload(std::uint32_t flags, const char16_t* fileName, CKD3DWindow* window,
                   std::string* messages);
    KResult OnLostDevice();
    KResult OnResetDevice();

private:
    // Reads the technique, the handles and the annotations of m_effect.
    KResult ReadAnnotations(CKD3DWindow* window);

public:
    bool m_loaded = false;
    std::unique_ptr<Platform::Effect> m_effect;
    Platform::EffectHandle m_technique = nullptr;
    // The chain slot the effect writes.
    std::int32_t m_renderTarget = 0;
    // "g_txSrcColor", "g_txSrcNormal", "g_txSrcPosition", "g_txSrcVelocity" (the last unused).
    Platform::EffectHandle m_sourceTextures[4] = {};
    // "g_txSceneColor", "g_txSceneNormal", "g_txScenePosition", "g_txSceneVelocity".
    Platform::EffectHandle m_sceneTextures[4] = {};
    Platform::EffectHandle m_parameterHandles[2] = {};
    std::int32_t m_parameterSizes[2] = {0, 0};
};

} // namespace KPostProcessing

#pragma once
// One screen-space effect of the chain: a compiled effect file with a technique "PostProcess"
// and what its annotations say (the slot it writes, its user parameters and their sizes).
#include "Generic/ResultCodes.h"
#include "Platform/Effects/Effect.h"

#include <cstdint>
#include <memory>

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
    KResult OnLostDevice();
    KResult OnResetDevice();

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

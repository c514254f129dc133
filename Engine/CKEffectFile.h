#pragma once
// One compiled effect: the post-processing chain's composite effect. It is the effect-file member
// of a CKFx, deleted with it.
#include "Generic/ResultCodes.h"

#include <cstdint>
#include <memory>
#include <string>

class CKD3DWindow;

namespace Platform {
class Effect;
}

class CKEffectFile {
public:
    explicit CKEffectFile(CKD3DWindow* window);
    ~CKEffectFile();
    CKEffectFile(const CKEffectFile&) = delete;
    CKEffectFile& operator=(const CKEffectFile&) = delete;

    // Compiles the composite effect file. Without a window E_NOINTERFACE; a file that does not
    // compile sends the compiler's messages to the debug output (standard error), is logged,
    // leaves the holder without an effect and returns E_FAIL.
    KResult Load();
    // Compiles the file again while the effect is in use: on success the new effect replaces the
    // old one, keeping the values the program gave its parameters where names and sizes match;
    // on failure the old effect stays and messages gets the compiler's lines. A technique the
    // owner draws with that the new file lacks counts as a failure.
    KResult Reload(std::string* messages, const char* requiredTechnique = nullptr);
    // Compiles a built-in plain copy in place of the composite file, for a run whose file is
    // missing or broken, so that the picture still reaches the screen.
    KResult LoadStandIn();

    // The composite effect file, relative to the program's folder.
    static constexpr const char16_t* kFileName = u"shaders\\fxPostProcessing.fx";

    CKD3DWindow* m_window = nullptr;
    std::unique_ptr<Platform::Effect> m_effect;
    std::uint32_t m_compileFlags = 0;
};

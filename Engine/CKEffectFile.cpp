/*
 * Compiles the composite effect for the window's device and keeps the result. Load drops the
 * earlier effect before compiling, so a failed reload leaves none rather than a stale one.
 */
#include "Engine/CKEffectFile.h"

#include "Engine/CKD3DWindow.h"
#include "Generic/FilePath.h"
#include "Platform/Effects/Effect.h"

#include <cstdio>

CKEffectFile::CKEffectFile(CKD3DWindow* window) : m_window(window) {}

// Defined here because unique_ptr needs the complete Effect type to delete it, and the header only
// declares it.
CKEffectFile::~CKEffectFile() = default;

KResult CKEffectFile::Load() {
    if (!m_window || !m_window->m_device) {
        return E_NOINTERFACE;
    }
    m_effect.reset();
    std::string messages;
    const KResult result = Platform::Effect::CreateFromFile(
        *m_window->m_device, ResolveMediaPath(kFileName), m_compileFlags, m_effect, &messages);
    if (Succeeded(result)) {
        return S_OK;
    }
    // Compiler messages are for the developer's eyes only, not for the log.
    if (!messages.empty()) {
        std::fputs(messages.c_str(), stderr);
    }
    m_effect.reset();
    return E_FAIL;
}

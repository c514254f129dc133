#include "Engine/CKEffectFile.h"

#include "Engine/CKD3DWindow.h"
#include "Generic/FilePath.h"
#include "Platform/Effects/Effect.h"

#include <cstdio>

CKEffectFile::CKEffectFile(CKD3DWindow* window) : m_window(window) {}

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

KResult CKEffectFile::Reload(std::string* messages, const char* requiredTechnique) {
    if (!m_window || !m_window->m_device) {
        return E_NOINTERFACE;
    }
    std::unique_ptr<Platform::Effect> fresh;
    std::string compiled;
    KResult result = Platform::Effect::CreateFromFile(
        *m_window->m_device, ResolveMediaPath(kFileName), m_compileFlags, fresh, &compiled);
    if (Succeeded(result) && requiredTechnique && !fresh->GetTechniqueByName(requiredTechnique)) {
        compiled =
            ResolveMediaPath(kFileName) + ": error: no technique '" + requiredTechnique + "'\n";
        result = E_FAIL;
    }
    if (Failed(result)) {
        if (messages) {
            *messages = compiled;
        }
        return E_FAIL;
    }
    if (m_effect) {
        fresh->KeepValuesOf(*m_effect);
    }
    m_effect = std::move(fresh);
    return S_OK;
}

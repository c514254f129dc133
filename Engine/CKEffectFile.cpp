/*
 * Compiles the post-processing composite effect, either from its file on disk or from the shader
 * text embedded below, and keeps the result in m_effect. Load and LoadStandIn drop the current
 * effect before compiling, so a failed compile leaves none. Reload compiles into a local and swaps
 * only on success, so it can run while the effect is in use. All three need a window with a
 * device.
 */
#include "Engine/CKEffectFile.h"

#include "Engine/CKD3DWindow.h"
#include "Generic/CKLogFile.h"
#include "Generic/CKWString.h"
#include "Generic/FilePath.h"
#include "Platform/Effects/Effect.h"

#include <cstdio>

namespace {

// What the composite does: the chain's final picture onto the back buffer, texel for pixel.
constexpr const char* kStandInComposite = R"(
texture g_txScene { MinFilter = Point; MagFilter = Point; AddressU = Clamp; AddressV = Clamp; };
vertexshader QuadVS
{%
out vec2 vTex1;
void main()
{
    gl_Position = kvtClipFromPixels(kvtPosition);
    vTex1 = kvtTexCoord1.xy;
}
%}
pixelshader CopyPS
{%
in vec2 vTex1;
void main()
{
    kvtColor = texture(g_txScene, vTex1);
}
%}
technique RenderNoLight
{
    pass P0
    {
        VertexShader = QuadVS;
        PixelShader = CopyPS;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
}
)";

} // namespace

CKEffectFile::CKEffectFile(CKD3DWindow* window) : m_window(window) {}

// Defined here because the header only forward-declares Platform::Effect, and unique_ptr needs the
// complete type to delete it.
CKEffectFile::~CKEffectFile() = default;

KResult CKEffectFile::Load() {
    // Returns before the reset, so an effect already held survives this failure.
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
    // The compiler's own words are for the developer's console; the log names the file, as it
    // does for every other effect file.
    if (!messages.empty()) {
        std::fputs(messages.c_str(), stderr);
    }
    CKWString message(u"Couldn't load effect file: ");
    message += kFileName;
    KVT_LOG_ERROR(u"CKEffectFile::Load", message);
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
    // Success is tested first because fresh may be empty after a failed compile; a null
    // requiredTechnique skips the lookup.
    if (Succeeded(result) && requiredTechnique && !fresh->GetTechniqueByName(requiredTechnique)) {
        // Overwrites whatever the compiler reported, so the caller sees just this one line.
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
    // Values must be copied before the move below, which destroys the old effect; raw pointers to
    // it dangle from then on.
    if (m_effect) {
        fresh->KeepValuesOf(*m_effect);
    }
    m_effect = std::move(fresh);
    return S_OK;
}

KResult CKEffectFile::LoadStandIn() {
    if (!m_window || !m_window->m_device) {
        return E_NOINTERFACE;
    }
    m_effect.reset();
    std::string messages;
    const KResult result =
        Platform::Effect::CreateFromText(*m_window->m_device, kStandInComposite, "built-in copy",
                                         m_compileFlags, m_effect, &messages);
    // Unlike Load, a failure here goes to standard error alone and is not logged.
    if (Failed(result)) {
        std::fputs(messages.c_str(), stderr);
        m_effect.reset();
        return E_FAIL;
    }
    return S_OK;
}

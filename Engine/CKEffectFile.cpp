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

KResult CKEffectFile::LoadStandIn() {
    if (!m_window || !m_window->m_device) {
        return E_NOINTERFACE;
    }
    m_effect.reset();
    std::string messages;
    const KResult result =
        Platform::Effect::CreateFromText(*m_window->m_device, kStandInComposite, "built-in copy",
                                         m_compileFlags, m_effect, &messages);
    if (Failed(result)) {
        std::fputs(messages.c_str(), stderr);
        m_effect.reset();
        return E_FAIL;
    }
    return S_OK;
}

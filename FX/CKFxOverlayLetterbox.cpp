/*
 * Init builds two black quads in screen coordinates, and Render draws both with one call after
 * setting the device states directly. The sizes are read from the window only in Init;
 * OnResetDevice ignores its window, so a new back buffer size needs another Init.
 */
#include "FX/CKFxOverlayLetterbox.h"

#include "Engine/CKD3DWindow.h"
#include "FX/OverlayDrawing.h"
#include "Platform/GL/Device.h"

KResult CKFxOverlayLetterbox::Init(CKD3DWindow* window) {
    const KResult result =
        OverlayDrawing::CreateStaticBuffers(window, m_vertexBuffer, m_indexBuffer, 8, 12);
    if (Failed(result)) {
        return result;
    }
    const std::int32_t height = window ? window->m_height : 0;
    const float w = window ? static_cast<float>(window->m_width) : 0.0f;
    const float H = static_cast<float>(height);
    const float h = static_cast<float>(BarHeight(height));
    constexpr std::uint32_t kBlack = 0xFF000000u;
    // The lower bar starts at 5h but ends at the real height, so it takes up the remainder of the
    // division: at height 766 the top bar is 127 high, and the lower one runs from 635 to 766,
    // which is 131.
    const sPreTransformedColoredVertex bars[8] = {
        {0.0f, 0.0f, 0.5f, 1.0f, kBlack},     {w, 0.0f, 0.5f, 1.0f, kBlack},
        {w, h, 0.5f, 1.0f, kBlack},           {0.0f, h, 0.5f, 1.0f, kBlack},
        {0.0f, 5.0f * h, 0.5f, 1.0f, kBlack}, {w, 5.0f * h, 0.5f, 1.0f, kBlack},
        {w, H, 0.5f, 1.0f, kBlack},           {0.0f, H, 0.5f, 1.0f, kBlack}};
    // Vertices 0 to 3 are the top bar and 4 to 7 the lower one, at two triangles each.
    static constexpr std::uint16_t kIndices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    m_vertexBuffer->SetSegmentData("Main", bars, 8, 4);
    m_indexBuffer->SetSegmentData("Main", kIndices, 12, 4);
    return S_OK;
}

KResult CKFxOverlayLetterbox::Render(CKD3DWindow* window) {
    if (!window || !window->m_device) {
        return E_POINTER;
    }
    using namespace Platform;
    Device& device = *window->m_device;
    device.SetRenderState(RenderState::Lighting, 0);
    device.SetRenderState(RenderState::FogEnable, 0);
    device.SetRenderState(RenderState::RangeFogEnable, 0);
    device.SetRenderState(RenderState::SpecularEnable, 0);
    device.SetRenderState(RenderState::FillMode, Fill::Solid);
    device.SetRenderState(RenderState::CullMode, Cull::None);
    device.SetRenderState(RenderState::AlphaBlendEnable, 0);
    // Without the depth test the bars cover the scene whatever its depth, although their own depth
    // is 0.5.
    device.SetRenderState(RenderState::ZEnable, 0);
    device.SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    device.SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Diffuse);
    // Without effect while blending is off; kept for whatever blends next with them.
    device.SetRenderState(RenderState::SrcBlend, Blend::SrcColor);
    device.SetRenderState(RenderState::DestBlend, Blend::DestColor);
    // Colour, like alpha above, comes from the vertices alone, so a texture still bound to stage 0
    // does not show.
    device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device.SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
    SceneDrawing::BindSceneTargets(window);
    return SceneDrawing::DrawMain(m_vertexBuffer.get(), m_indexBuffer.get());
}

KResult CKFxOverlayLetterbox::OnLostDevice() {
    SceneDrawing::ReleaseDeviceBuffers(m_vertexBuffer.get(), m_indexBuffer.get());
    return S_OK;
}

KResult CKFxOverlayLetterbox::OnResetDevice(CKD3DWindow*) {
    return OverlayDrawing::RestoreBuffers(m_vertexBuffer.get(), m_indexBuffer.get());
}

#include "FX/CKFxOverlay.h"

#include "Engine/CKD3DTexture.h"
#include "Engine/CKD3DWindow.h"
#include "FX/OverlayDrawing.h"

namespace {
constexpr std::uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};
} // namespace

KResult CKFxOverlay::Init(CKD3DWindow* window) {
    KResult result =
        OverlayDrawing::CreateStaticBuffers(window, m_vertexBuffer, m_indexBuffer, 4, 6);
    if (Failed(result)) {
        return result;
    }
    m_alpha = 255;

    // The quad covers the pixel grid from 0 to W and 0 to H: pixel centres lie at integer
    // coordinates, so each pixel samples the image at its own centre.
    const float w = window ? static_cast<float>(window->m_width) : 0.0f;
    const float h = window ? static_cast<float>(window->m_height) : 0.0f;
    const sPreTransformedTexturedVertex quad[4] = {{0.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f},
                                                   {w, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f},
                                                   {w, h, 0.5f, 1.0f, 1.0f, 1.0f},
                                                   {0.0f, h, 0.5f, 1.0f, 0.0f, 1.0f}};
    m_vertexBuffer->SetSegmentData("Main", quad, 4, 2);
    m_indexBuffer->SetSegmentData("Main", kQuadIndices, 6, 2);

    using namespace Platform;
    OverlayDrawing::SetScreenStates(m_renderStateBlock, 1.0f, Blend::SrcAlpha, Blend::InvSrcAlpha);
    if (m_texture) {
        // Colour from the image (pre-transformed vertices without colour are white); alpha from
        // the image times the texture factor's alpha, which Render sets.
        m_renderStateBlock.AddStage(TextureOp::Modulate, TextureArg::Texture, TextureArg::Diffuse,
                                    TextureOp::Modulate, TextureArg::Texture, TextureArg::TFactor,
                                    m_texture, 0);
    } else {
        m_renderStateBlock.AddStage(TextureOp::SelectArg2, TextureArg::Texture, TextureArg::Diffuse,
                                    TextureOp::SelectArg2, TextureArg::Texture, TextureArg::Diffuse,
                                    nullptr, 0);
    }
    m_renderStateBlock.CompleteStages();
    m_renderStateBlock.Record(window, false);
    return S_OK;
}

KResult CKFxOverlay::Render(CKD3DWindow* window) {
    using OverlayDrawing::eQuadBlend;
    eQuadBlend blend = eQuadBlend::BLENDED;
    if (m_texture) {
        const std::int32_t strength = m_alpha & 0xFF;
        // An image that failed to load was logged then; it shows nothing rather than a white
        // sheet. Faded out it leaves the scene as it is; an opaque one at full strength is the
        // image itself.
        if (!m_texture->m_texture || strength == 0) {
            blend = eQuadBlend::INVISIBLE;
        } else if (strength == 255 && m_texture->m_opaque) {
            blend = eQuadBlend::COVERS;
        }
    }
    return OverlayDrawing::RenderScreenQuad(window, m_vertexBuffer.get(), m_indexBuffer.get(),
                                            m_renderStateBlock, m_alpha, blend);
}

KResult CKFxOverlay::OnLostDevice() {
    return OverlayDrawing::ReleaseScreenQuad(m_vertexBuffer.get(), m_indexBuffer.get(),
                                             m_renderStateBlock);
}

KResult CKFxOverlay::OnResetDevice(CKD3DWindow* window) {
    return OverlayDrawing::RestoreScreenQuad(window, m_vertexBuffer.get(), m_indexBuffer.get(),
                                             m_renderStateBlock);
}

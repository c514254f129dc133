#include "FX/CKFxOverlayWhite.h"

#include "FX/OverlayDrawing.h"

KResult CKFxOverlayWhite::Init(CKD3DWindow* window) {
    using namespace Platform;
    // The texture factor's colour is black, so selecting it would add nothing: the white of the
    // vertices is scaled by the factor's alpha, replicated into the colour channels, and that is
    // added to the scene (one, one). Alpha 255 adds full white, 128 about half, 0 nothing.
    const OverlayDrawing::sScreenStage stage = {
        TextureOp::Modulate, TextureArg::Diffuse, TextureArg::TFactor | TextureArg::AlphaReplicate,
        TextureOp::Modulate, TextureArg::Diffuse, TextureArg::TFactor};
    return OverlayDrawing::InitColoredScreenQuad(window, m_vertexBuffer, m_indexBuffer,
                                                 m_renderStateBlock, 0xFFFFFFFFu, Blend::One,
                                                 Blend::One, stage);
}

KResult CKFxOverlayWhite::Update(CKD3DWindow*, float level, const float*, const int*, float, float,
                                 float) {
    if (!m_fixedAlpha) {
        m_alpha = OverlayDrawing::AlphaFromLevel(level);
    }
    return S_OK;
}

KResult CKFxOverlayWhite::Render(CKD3DWindow* window) {
    return OverlayDrawing::RenderScreenQuad(window, m_vertexBuffer.get(), m_indexBuffer.get(),
                                            m_renderStateBlock, m_alpha);
}

KResult CKFxOverlayWhite::OnLostDevice() {
    return OverlayDrawing::ReleaseScreenQuad(m_vertexBuffer.get(), m_indexBuffer.get(),
                                             m_renderStateBlock);
}

KResult CKFxOverlayWhite::OnResetDevice(CKD3DWindow* window) {
    return OverlayDrawing::RestoreScreenQuad(window, m_vertexBuffer.get(), m_indexBuffer.get(),
                                             m_renderStateBlock);
}

#include "FX/CKFxOverlayBlack.h"

#include "FX/OverlayDrawing.h"

KResult CKFxOverlayBlack::Init(CKD3DWindow* window) {
    using namespace Platform;
    // Colour and alpha both from the texture factor: black with the strength in its alpha,
    // blended over the scene by that alpha.
    const OverlayDrawing::sScreenStage stage = {TextureOp::SelectArg1, TextureArg::TFactor,
                                                TextureArg::Diffuse,   TextureOp::SelectArg1,
                                                TextureArg::TFactor,   TextureArg::Diffuse};
    return OverlayDrawing::InitColoredScreenQuad(window, m_vertexBuffer, m_indexBuffer,
                                                 m_renderStateBlock, 0xFF000000u, Blend::SrcAlpha,
                                                 Blend::InvSrcAlpha, stage);
}

KResult CKFxOverlayBlack::Update(CKD3DWindow*, float level, const float*, const int*, float, float,
                                 float) {
    if (!m_fixedAlpha) {
        m_alpha = OverlayDrawing::AlphaFromLevel(level);
    }
    return S_OK;
}

KResult CKFxOverlayBlack::Render(CKD3DWindow* window) {
    return OverlayDrawing::RenderScreenQuad(window, m_vertexBuffer.get(), m_indexBuffer.get(),
                                            m_renderStateBlock, m_alpha);
}

KResult CKFxOverlayBlack::OnLostDevice() {
    return OverlayDrawing::ReleaseScreenQuad(m_vertexBuffer.get(), m_indexBuffer.get(),
                                             m_renderStateBlock);
}

KResult CKFxOverlayBlack::OnResetDevice(CKD3DWindow* window) {
    return OverlayDrawing::RestoreScreenQuad(window, m_vertexBuffer.get(), m_indexBuffer.get(),
                                             m_renderStateBlock);
}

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

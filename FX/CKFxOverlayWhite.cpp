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

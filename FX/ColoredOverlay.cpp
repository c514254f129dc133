/*
 * Turns the music level into a strength in Update, which the next Render uses to draw one
 * full-screen quad, and drops and rebuilds that quad's device objects around a device reset.
 */
#include "FX/ColoredOverlay.h"

#include "FX/OverlayDrawing.h"

KResult ColoredOverlay::Update(CKD3DWindow*, float level, const float*, const int*, float, float,
                               float) {
    if (!m_fixedAlpha) {
        m_alpha = OverlayDrawing::AlphaFromLevel(level);
    }
    return S_OK;
}

// An alpha of 256 also counts as invisible, since its low byte is 0.
KResult ColoredOverlay::Render(CKD3DWindow* window) {
    // Only the low byte of the strength reaches the device; at 0 the darkening multiplies the
    // scene by 1 and the brightening adds 0.
    const OverlayDrawing::eQuadBlend blend = (m_alpha & 0xFF) == 0
                                                 ? OverlayDrawing::eQuadBlend::INVISIBLE
                                                 : OverlayDrawing::eQuadBlend::BLENDED;
    return OverlayDrawing::RenderScreenQuad(window, m_vertexBuffer.get(), m_indexBuffer.get(),
                                            m_renderStateBlock, m_alpha, blend);
}

KResult ColoredOverlay::OnLostDevice() {
    return OverlayDrawing::ReleaseScreenQuad(m_vertexBuffer.get(), m_indexBuffer.get(),
                                             m_renderStateBlock);
}

// Buffers come first: if one cannot be created, its failure is returned and the block stays
// unrecorded. Null buffers are skipped.
KResult ColoredOverlay::OnResetDevice(CKD3DWindow* window) {
    return OverlayDrawing::RestoreScreenQuad(window, m_vertexBuffer.get(), m_indexBuffer.get(),
                                             m_renderStateBlock);
}

#pragma once
// What the darkening and the brightening overlay have in common: the same fields in the same
// order, an alpha that follows the music level unless the owner fixes it, and the draw of their
// coloured full-screen quad with the low byte of the alpha in the texture factor. Each overlay's
// Init chooses the quad's colour, the blend factors and the stage.
#include "Engine/CKFx.h"
#include "Engine/CKIndexBuffer.h"
#include "Engine/CKRenderStateBlock.h"
#include "Engine/CKVertexBuffer.h"
#include "Engine/VertexTypes.h"

#include <cstdint>
#include <memory>

class ColoredOverlay : public CKFx {
public:
    ~ColoredOverlay() override = default;

    // Unless the alpha is fixed: alpha = level x 500, truncated.
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override;
    // The draw's result, or -1 when a segment is missing.
    KResult Render(CKD3DWindow* window) override;
    KResult OnLostDevice() override;
    KResult OnResetDevice(CKD3DWindow* window) override;

    // Set: Update leaves the alpha to the owner or the timeline.
    bool m_fixedAlpha = false;
    // Only the low 8 bits reach the device: level 0.6 gives 300, drawn as 44.
    std::int32_t m_alpha = 0;
    std::unique_ptr<CKVertexBuffer<sPreTransformedColoredVertex>> m_vertexBuffer;
    std::unique_ptr<CKIndexBuffer<std::uint16_t>> m_indexBuffer;
    CKRenderStateBlock m_renderStateBlock;

protected:
    ColoredOverlay() = default;
};

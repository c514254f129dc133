#pragma once
// Two opaque black bars over the top and bottom sixth of the screen. The letterbox has no block
// of its own: it sets the few states it needs directly and leaves them set for what draws next.
#include "Engine/CKFx.h"
#include "Engine/CKIndexBuffer.h"
#include "Engine/CKVertexBuffer.h"
#include "Engine/VertexTypes.h"

#include <cstdint>
#include <memory>

class CKFxOverlayLetterbox : public CKFx {
public:
    CKFxOverlayLetterbox() = default;
    ~CKFxOverlayLetterbox() override = default;

    // Static buffers with both bars for the back buffer's current size.
    KResult Init(CKD3DWindow* window) override;
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override {
        return CKFx::Update(window, level, spectrum, channelVolumes, pulse, frameTime, time);
    }
    // The draw's result, or -1 when a segment is missing.
    KResult Render(CKD3DWindow* window) override;
    KResult OnLostDevice() override;
    KResult OnResetDevice(CKD3DWindow* window) override;

    // The bar height for a back buffer height: the integer sixth (766 gives 127). The top bar
    // covers 0 to h, the bottom one 5h to the bottom edge.
    static std::int32_t BarHeight(std::int32_t backBufferHeight) { return backBufferHeight / 6; }

    std::unique_ptr<CKVertexBuffer<sPreTransformedColoredVertex>> m_vertexBuffer;
    std::unique_ptr<CKIndexBuffer<std::uint16_t>> m_indexBuffer;
};

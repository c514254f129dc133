/*
 * Prepares full-screen quads and turns a music level into their strength. InitColoredScreenQuad
 * makes the static buffers, fills their "Main" segments, sets the states and records the block, in
 * that order. The strength is not part of the recording: RenderScreenQuad sets it as the texture
 * factor at each draw.
 */
#include "FX/OverlayDrawing.h"

#include <cmath>
#include <limits>

namespace OverlayDrawing {

void SetScreenStates(CKRenderStateBlock& block, float power, std::int32_t sourceBlend,
                     std::int32_t destinationBlend) {
    block.SetDefaults();
    const Platform::ColorValue white = {1.0f, 1.0f, 1.0f, 1.0f};
    block.m_material = {white, white, white, white, power};
    block.m_fillMode = Platform::Fill::Solid;
    block.m_cullMode = Platform::Cull::CounterClockwise;
    block.m_depthTest = 0;
    block.m_depthWrite = 0;
    block.m_lightingOn = 0;
    block.m_ambientColor = white;
    block.m_specular = 0.0f;
    block.m_alphaBlendingOn = 1;
    block.m_sourceBlend = sourceBlend;
    block.m_destinationBlend = destinationBlend;
    // Emptied so that a repeated Init does not add its stage behind the earlier one.
    block.m_stages.RemoveAll();
    block.m_stageCount = 0;
}

KResult
InitColoredScreenQuad(CKD3DWindow* window,
                      std::unique_ptr<CKVertexBuffer<sPreTransformedColoredVertex>>& vertices,
                      std::unique_ptr<CKIndexBuffer<std::uint16_t>>& indices,
                      CKRenderStateBlock& block, std::uint32_t color, std::int32_t sourceBlend,
                      std::int32_t destinationBlend, const sScreenStage& stage) {
    const KResult result = CreateStaticBuffers(window, vertices, indices, 4, 6);
    if (Failed(result)) {
        return result;
    }
    // The corners are already in screen space, so they hold the window's size as it is at this
    // call. Without a window the quad has no area.
    const float w = window ? static_cast<float>(window->m_width) : 0.0f;
    const float h = window ? static_cast<float>(window->m_height) : 0.0f;
    const sPreTransformedColoredVertex quad[4] = {{0.0f, 0.0f, 0.5f, 1.0f, color},
                                                  {w, 0.0f, 0.5f, 1.0f, color},
                                                  {w, h, 0.5f, 1.0f, color},
                                                  {0.0f, h, 0.5f, 1.0f, color}};
    // Both triangles run clockwise on the screen, where y grows downwards, so culling
    // counter-clockwise faces keeps them.
    static constexpr std::uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    vertices->SetSegmentData("Main", quad, 4, 2);
    indices->SetSegmentData("Main", kIndices, 6, 2);

    SetScreenStates(block, 1.0f, sourceBlend, destinationBlend);
    // The stage must be added and the list completed before the recording, which captures the
    // block as it stands.
    block.AddStage(stage.colorOp, stage.colorArg1, stage.colorArg2, stage.alphaOp, stage.alphaArg1,
                   stage.alphaArg2, nullptr, 0);
    block.CompleteStages();
    block.Record(window, false);
    return S_OK;
}

std::int32_t AlphaFromLevel(float level) {
    // Truncation comes first, so the range tests see the value that is converted: level -0.001
    // gives -0.5 and then 0. Infinities pass through and end at the limits below.
    const float scaled = std::trunc(level * 500.0f);
    if (std::isnan(scaled)) {
        return 0;
    }
    // 2^31 is the first float past the top of the range; the bottom, -2^31, is exact.
    if (scaled >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (scaled <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(scaled);
}

} // namespace OverlayDrawing

#pragma once
// What the screen overlays and text writers share when they draw: the screen states, and the pair
// of static buffers with one segment "Main" that holds a fixed screen quad or bars. The way into
// the scene targets and the draw of "Main" over "Main" are the scene effects' (SceneDrawing).
#include "Engine/CKD3DWindow.h"
#include "Engine/CKIndexBuffer.h"
#include "Engine/CKRenderStateBlock.h"
#include "Engine/CKVertexBuffer.h"
#include "Engine/VertexTypes.h"
#include "FX/SceneDrawing.h"
#include "Generic/ResultCodes.h"

#include <cstdint>
#include <memory>
#include <new>

namespace OverlayDrawing {

// The render-state value of a texture factor that is black with the low byte of alpha: computed
// in 32 bits, so that an alpha above 255 wraps instead of spilling out of the top byte.
inline std::uint32_t TextureFactorFromAlpha(std::int32_t alpha) {
    return static_cast<std::uint32_t>(alpha) << 24;
}

// The states of flat screen geometry drawn over the scene: white material of the given power,
// solid, counter-clockwise faces culled, no depth test or writes, no lighting, blended with the
// given factors. The stage list is left empty for the caller's stages.
void SetScreenStates(CKRenderStateBlock& block, float power, std::int32_t sourceBlend,
                     std::int32_t destinationBlend);

// One texture stage of a screen quad: colour and alpha operations with their two arguments.
struct sScreenStage {
    std::int32_t colorOp, colorArg1, colorArg2;
    std::int32_t alphaOp, alphaArg1, alphaArg2;
};

// The full-screen quad of the darkening and brightening overlays: static buffers made when
// absent, the quad of the back buffer's current size in the colour, and the block with the
// screen states, the blend factors and the one untextured stage, recorded.
KResult
InitColoredScreenQuad(CKD3DWindow* window,
                      std::unique_ptr<CKVertexBuffer<sPreTransformedColoredVertex>>& vertices,
                      std::unique_ptr<CKIndexBuffer<std::uint16_t>>& indices,
                      CKRenderStateBlock& block, std::uint32_t color, std::int32_t sourceBlend,
                      std::int32_t destinationBlend, const sScreenStage& stage);

// Static buffers sized for vertexCount vertices and indexCount 16-bit indices, each with its
// device buffer created at once and its segment "Main" of triangle lists; buffers that exist are
// kept, so a second Init does not duplicate them.
template <typename Vertex>
KResult CreateStaticBuffers(CKD3DWindow* window, std::unique_ptr<CKVertexBuffer<Vertex>>& vertices,
                            std::unique_ptr<CKIndexBuffer<std::uint16_t>>& indices,
                            std::int32_t vertexCount, std::int32_t indexCount) {
    Platform::Device* device = window ? window->m_device : nullptr;
    if (!vertices) {
        vertices.reset(new (std::nothrow) CKVertexBuffer<Vertex>(
            device, true, vertexCount * static_cast<std::int32_t>(sizeof(Vertex))));
        if (!vertices) {
            return E_OUTOFMEMORY;
        }
        vertices->CreateDeviceBuffer();
        vertices->AddSegment("Main", Platform::PrimitiveType::TriangleList);
    }
    if (!indices) {
        indices.reset(new (std::nothrow) CKIndexBuffer<std::uint16_t>(
            device, true, indexCount * static_cast<std::int32_t>(sizeof(std::uint16_t))));
        if (!indices) {
            return E_OUTOFMEMORY;
        }
        indices->CreateDeviceBuffer();
        indices->AddSegment("Main", Platform::PrimitiveType::TriangleList);
    }
    return S_OK;
}

// The strength of a darkening or brightening quad that follows the music: level x 500, truncated
// toward zero (level 0.2 gives 100). A level that is not a number gives 0 and one beyond the
// range of the field the end of the range, instead of an undefined conversion.
std::int32_t AlphaFromLevel(float level);

// What a screen quad's blend comes to: its block's blend over the scene; exactly what it draws
// (opaque at full strength), so blending can be off; or exactly the scene (strength 0, or an
// image that failed to load), so nothing need be drawn.
enum class eQuadBlend { BLENDED, COVERS, INVISIBLE };

// One screen quad drawn with its block: the block applied (without a recording the draw goes
// ahead with the device's states), the texture factor black with the low byte of alpha, the
// scene targets bound, "Main" over "Main". The draw's result, or -1 when a segment is missing.
// The states are left as the block sets them whether or not the quad is drawn, so that what
// draws next sees the same device.
template <typename Vertex>
KResult RenderScreenQuad(CKD3DWindow* window, CKVertexBuffer<Vertex>* vertices,
                         CKIndexBuffer<std::uint16_t>* indices, CKRenderStateBlock& block,
                         std::int32_t alpha, eQuadBlend blend = eQuadBlend::BLENDED) {
    if (!window || !window->m_device) {
        return E_POINTER;
    }
    block.Apply(window);
    Platform::Device& device = *window->m_device;
    device.SetRenderState(Platform::RenderState::TextureFactor, TextureFactorFromAlpha(alpha));
    SceneDrawing::BindSceneTargets(window);
    if (blend == eQuadBlend::INVISIBLE) {
        const bool complete = vertices && indices && vertices->FindSegment("Main") >= 0 &&
                              indices->FindSegment("Main") >= 0;
        return complete ? S_OK : -1;
    }
    if (blend == eQuadBlend::BLENDED) {
        return SceneDrawing::DrawMain(vertices, indices);
    }
    std::uint32_t blending = 0;
    device.GetRenderState(Platform::RenderState::AlphaBlendEnable, blending);
    device.SetRenderState(Platform::RenderState::AlphaBlendEnable, 0);
    const KResult drawn = SceneDrawing::DrawMain(vertices, indices);
    device.SetRenderState(Platform::RenderState::AlphaBlendEnable, blending);
    return drawn;
}

// After a reset: each device buffer created again and filled from its memory copy. The first
// failed creation is returned (the index buffer is then left for the next reset).
template <typename Vertex>
KResult RestoreBuffers(CKVertexBuffer<Vertex>* vertices, CKIndexBuffer<std::uint16_t>* indices) {
    if (vertices) {
        const KResult result = vertices->CreateDeviceBuffer();
        if (Failed(result)) {
            return result;
        }
        vertices->m_changed = true;
        vertices->Upload();
    }
    if (indices) {
        const KResult result = indices->CreateDeviceBuffer();
        if (Failed(result)) {
            return result;
        }
        indices->m_changed = true;
        indices->Upload();
    }
    return S_OK;
}

// A quad's share of the device-reset cycle: buffers and recording go at the loss; at the reset
// the buffers come back from their memory copies (the first failure is returned) and the block
// is recorded again.
template <typename Vertex>
KResult ReleaseScreenQuad(CKVertexBuffer<Vertex>* vertices, CKIndexBuffer<std::uint16_t>* indices,
                          CKRenderStateBlock& block) {
    SceneDrawing::ReleaseDeviceObjects(vertices, indices, block);
    return S_OK;
}
template <typename Vertex>
KResult RestoreScreenQuad(CKD3DWindow* window, CKVertexBuffer<Vertex>* vertices,
                          CKIndexBuffer<std::uint16_t>* indices, CKRenderStateBlock& block) {
    const KResult result = RestoreBuffers(vertices, indices);
    if (Failed(result)) {
        return result;
    }
    block.Record(window, true);
    return S_OK;
}

} // namespace OverlayDrawing

/*
 * Draws textured or plain coloured screen primitives without disturbing the fixed-function states
 * it replaces. Sprite gathers quads into batches by texture between Begin and End, and Flush sends
 * them on one batch at a time. DrawScreenPrimitives does the device work for sprites and direct
 * callers alike: it saves the states listed in the tables, sets its own, draws from the caller's
 * memory and writes the saved values back.
 */
#include "Platform/Text/Sprite.h"

#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/Texture.h"

#include <algorithm>
#include <new>

namespace Platform {
namespace {

// The states screen quads are drawn with; each is read first and written back afterwards, so a
// caller's own set-up survives text drawn in the middle of it.
struct StateValue {
    std::uint32_t state;
    std::uint32_t value;
};

// The depth pair must stay in front, because DrawScreenPrimitives skips it by index.
// AlphaBlendEnable is missing here since its value depends on the call; it is saved and set
// separately.
constexpr StateValue kRenderStates[] = {
    {RenderState::ZEnable, 0},
    {RenderState::ZWriteEnable, 0},
    {RenderState::FillMode, Fill::Solid},
    {RenderState::CullMode, Cull::None},
    {RenderState::Lighting, 0},
    {RenderState::FogEnable, 0},
    {RenderState::AlphaTestEnable, 0},
    {RenderState::StencilEnable, 0},
    {RenderState::SrcBlend, Blend::SrcAlpha},
    {RenderState::DestBlend, Blend::InvSrcAlpha},
    {RenderState::BlendOp, BlendOp::Add},
    {RenderState::SeparateAlphaBlendEnable, 0},
    {RenderState::ColorWriteEnable, ColorWrite::All},
};

// Texture times vertex colour, for colour and alpha alike: a white vertex shows the texture
// unchanged, another colour tints it.
constexpr StateValue kStageStates[] = {
    {TextureStageState::ColorOp, TextureOp::Modulate},
    {TextureStageState::ColorArg1, TextureArg::Texture},
    {TextureStageState::ColorArg2, TextureArg::Diffuse},
    {TextureStageState::AlphaOp, TextureOp::Modulate},
    {TextureStageState::AlphaArg1, TextureArg::Texture},
    {TextureStageState::AlphaArg2, TextureArg::Diffuse},
    {TextureStageState::TexCoordIndex, 0},
    {TextureStageState::TextureTransformFlags, TextureTransformFlags::Disable},
};

// Point sampling keeps texels unblended when a quad is drawn at its texture's size, and clamping
// stops the borders from picking up the opposite edge.
constexpr StateValue kSamplerStates[] = {
    {SamplerState::MinFilter, TextureFilter::Point},
    {SamplerState::MagFilter, TextureFilter::Point},
    {SamplerState::MipFilter, TextureFilter::None},
    {SamplerState::AddressU, TextureAddress::Clamp},
    {SamplerState::AddressV, TextureAddress::Clamp},
};

} // namespace

KResult DrawSpriteQuads(Device& device, const std::shared_ptr<Texture>& texture,
                        const SpriteVertex* vertices, std::uint32_t count, bool alphaBlend) {
    return DrawScreenPrimitives(device, texture, PrimitiveType::TriangleList, vertices, count,
                                alphaBlend, false);
}

// The count is in vertices, while the device wants primitives: 12 vertices make 4 triangles in a
// list, 6 lines in a line list or 11 in a strip. Vertices left over from an incomplete primitive
// are not drawn. An unsupported type or an empty draw returns before any state is touched.
KResult DrawScreenPrimitives(Device& device, const std::shared_ptr<Texture>& texture,
                             std::uint32_t primitiveType, const SpriteVertex* vertices,
                             std::uint32_t count, bool alphaBlend, bool keepDepth) {
    std::uint32_t primitives = 0;
    switch (primitiveType) {
        case PrimitiveType::TriangleList:
            primitives = count / 3;
            break;
        case PrimitiveType::LineList:
            primitives = count / 2;
            break;
        case PrimitiveType::LineStrip:
            primitives = count > 1 ? count - 1 : 0;
            break;
        default:
            return E_INVALIDARG;
    }
    if (primitives == 0) {
        return S_OK;
    }
    // The first two entries are the depth states.
    const std::size_t firstState = keepDepth ? 2 : 0;
    // The extra slot at the end holds AlphaBlendEnable.
    std::uint32_t savedRender[std::size(kRenderStates) + 1];
    std::uint32_t savedStage[std::size(kStageStates)];
    std::uint32_t savedStage1[2];
    std::uint32_t savedSampler[std::size(kSamplerStates)];
    std::uint32_t savedFvf = 0;
    std::shared_ptr<Texture> savedTexture;
    // The depth states are read even when keepDepth is set. They are not changed in that case, so
    // restoring the whole table writes back the values they already have.
    for (std::size_t i = 0; i < std::size(kRenderStates); ++i) {
        device.GetRenderState(kRenderStates[i].state, savedRender[i]);
    }
    device.GetRenderState(RenderState::AlphaBlendEnable, savedRender[std::size(kRenderStates)]);
    for (std::size_t i = 0; i < std::size(kStageStates); ++i) {
        device.GetTextureStageState(0, kStageStates[i].state, savedStage[i]);
    }
    device.GetTextureStageState(1, TextureStageState::ColorOp, savedStage1[0]);
    device.GetTextureStageState(1, TextureStageState::AlphaOp, savedStage1[1]);
    for (std::size_t i = 0; i < std::size(kSamplerStates); ++i) {
        device.GetSamplerState(0, kSamplerStates[i].state, savedSampler[i]);
    }
    device.GetFVF(savedFvf);
    device.GetTexture(0, savedTexture);

    for (std::size_t i = firstState; i < std::size(kRenderStates); ++i) {
        device.SetRenderState(kRenderStates[i].state, kRenderStates[i].value);
    }
    device.SetRenderState(RenderState::AlphaBlendEnable, alphaBlend ? 1 : 0);
    for (const StateValue& s : kStageStates) {
        device.SetTextureStageState(0, s.state, s.value);
    }
    // With nothing to sample, the second argument, the vertex colour, is taken alone. This has to
    // follow the loop above, which would otherwise put Modulate back.
    if (!texture) {
        device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg2);
        device.SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg2);
    }
    // Ends the texture cascade after stage 0, so a second texture the caller has set up does not
    // mix into the quads.
    device.SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
    device.SetTextureStageState(1, TextureStageState::AlphaOp, TextureOp::Disable);
    for (const StateValue& s : kSamplerStates) {
        device.SetSamplerState(0, s.state, s.value);
    }
    device.SetShaderProgram(0);
    device.SetVertexDeclaration(nullptr);
    device.SetFVF(SpriteVertex::kFormat);
    device.SetTexture(0, texture);

    // The result is held until the states are restored, so a failed draw leaves the caller's
    // set-up intact as well.
    const KResult result =
        device.DrawPrimitiveUP(primitiveType, primitives, vertices, sizeof(SpriteVertex));

    device.SetTexture(0, savedTexture);
    device.SetFVF(savedFvf);
    for (std::size_t i = 0; i < std::size(kSamplerStates); ++i) {
        device.SetSamplerState(0, kSamplerStates[i].state, savedSampler[i]);
    }
    device.SetTextureStageState(1, TextureStageState::ColorOp, savedStage1[0]);
    device.SetTextureStageState(1, TextureStageState::AlphaOp, savedStage1[1]);
    for (std::size_t i = 0; i < std::size(kStageStates); ++i) {
        device.SetTextureStageState(0, kStageStates[i].state, savedStage[i]);
    }
    device.SetRenderState(RenderState::AlphaBlendEnable, savedRender[std::size(kRenderStates)]);
    for (std::size_t i = 0; i < std::size(kRenderStates); ++i) {
        device.SetRenderState(kRenderStates[i].state, savedRender[i]);
    }
    return result;
}

KResult Sprite::Create(Device& device, std::unique_ptr<Sprite>& sprite) {
    sprite.reset(new (std::nothrow) Sprite(device));
    return sprite ? S_OK : E_OUTOFMEMORY;
}

Sprite::~Sprite() = default;

// A second Begin without an End is refused and leaves the open batch alone. The flags given here
// hold until the next Begin, for adding as well as for drawing.
KResult Sprite::Begin(std::uint32_t flags) {
    if (m_begun) {
        return DeviceResult::InvalidCall;
    }
    m_begun = true;
    m_flags = flags;
    m_batches.clear();
    return S_OK;
}

KResult Sprite::AddQuad(const std::shared_ptr<Texture>& texture, const SpriteVertex (&quad)[6]) {
    if (!m_begun) {
        return DeviceResult::InvalidCall;
    }
    // Consecutive quads of one texture share a batch; without sorting, a change of texture starts
    // a new one so that the drawing order is kept.
    Batch* batch = nullptr;
    // Quads with textures A, B, A make two batches when sorting and three when not. Sorting saves
    // draw calls, but the last A is then drawn before B, which shows where they overlap. A batch
    // is added only when none matches, so a search finds at most one.
    if (m_flags & SpriteFlag::SortTexture) {
        for (Batch& b : m_batches) {
            if (b.texture == texture) {
                batch = &b;
            }
        }
    } else if (!m_batches.empty() && m_batches.back().texture == texture) {
        batch = &m_batches.back();
    }
    if (!batch) {
        m_batches.push_back(Batch{texture, {}, m_nextOrder++});
        // Taken after the push, since growing the vector may move the batches.
        batch = &m_batches.back();
    }
    // The vertices are copied, so the caller's array can be a temporary.
    batch->vertices.insert(batch->vertices.end(), quad, quad + 6);
    return S_OK;
}

KResult Sprite::Flush() {
    if (!m_begun) {
        return DeviceResult::InvalidCall;
    }
    KResult result = S_OK;
    for (const Batch& batch : m_batches) {
        const KResult drawn = DrawSpriteQuads(*m_device, batch.texture, batch.vertices.data(),
                                              static_cast<std::uint32_t>(batch.vertices.size()),
                                              (m_flags & SpriteFlag::AlphaBlend) != 0);
        // The first failure is the one reported; later batches are still attempted.
        if (Failed(drawn) && Succeeded(result)) {
            result = drawn;
        }
    }
    // Cleared after a failure too, so a later Flush does not repeat quads that were already drawn.
    // Clearing also drops the batches' references to their textures.
    m_batches.clear();
    return result;
}

// Closes the sprite even when drawing failed, so the next Begin is accepted. Without a Begin, the
// error from Flush is passed on.
KResult Sprite::End() {
    const KResult result = Flush();
    m_begun = false;
    return result;
}

// Quads collected so far are dropped undrawn and their texture references released. The sprite
// stays begun, so the caller's pending End remains valid and draws what was added afterwards.
KResult Sprite::OnLostDevice() {
    m_batches.clear();
    return S_OK;
}

KResult Sprite::OnResetDevice() {
    return S_OK;
}

} // namespace Platform

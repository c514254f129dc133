#include "FX/CKFxOverlay.h"

#include "Engine/CKD3DTexture.h"
#include "Engine/CKD3DWindow.h"
#include "Engine/PostProcessing/PostProcessingTypes.h"
#include "FX/OverlayDrawing.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/Surface.h"
#include "Platform/GL/Texture.h"

namespace {
constexpr std::uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// The quad of the back buffer, as two triangles of the index list. `shift` moves it by that many
// pixels and keeps its coordinates: half a pixel up and left puts each pixel's centre on the
// centre of its own texel of a screen-sized texture, and covers the very same pixels.
void ScreenQuad(const CKD3DWindow* window, float shift, sPreTransformedTexturedVertex (&out)[6]) {
    const float w = window ? static_cast<float>(window->m_width) : 0.0f;
    const float h = window ? static_cast<float>(window->m_height) : 0.0f;
    const sPreTransformedTexturedVertex corners[4] = {
        {shift, shift, 0.5f, 1.0f, 0.0f, 0.0f},
        {w + shift, shift, 0.5f, 1.0f, 1.0f, 0.0f},
        {w + shift, h + shift, 0.5f, 1.0f, 1.0f, 1.0f},
        {shift, h + shift, 0.5f, 1.0f, 0.0f, 1.0f}};
    for (int i = 0; i < 6; ++i) {
        out[i] = corners[kQuadIndices[i]];
    }
}

KResult DrawQuad(Platform::Device& device, const sPreTransformedTexturedVertex (&quad)[6]) {
    device.SetVertexDeclaration(nullptr);
    device.SetFVF(sPreTransformedTexturedVertex::kFormat);
    return device.DrawPrimitiveUP(Platform::PrimitiveType::TriangleList, 2, quad,
                                  sizeof(sPreTransformedTexturedVertex));
}
} // namespace

KResult CKFxOverlay::Init(CKD3DWindow* window) {
    KResult result =
        OverlayDrawing::CreateStaticBuffers(window, m_vertexBuffer, m_indexBuffer, 4, 6);
    if (Failed(result)) {
        return result;
    }
    m_alpha = 255;

    // The quad covers the pixel grid from 0 to W and 0 to H: pixel centres lie at integer
    // coordinates, so each pixel samples the image at its own centre.
    const float w = window ? static_cast<float>(window->m_width) : 0.0f;
    const float h = window ? static_cast<float>(window->m_height) : 0.0f;
    const sPreTransformedTexturedVertex quad[4] = {{0.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f},
                                                   {w, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f},
                                                   {w, h, 0.5f, 1.0f, 1.0f, 1.0f},
                                                   {0.0f, h, 0.5f, 1.0f, 0.0f, 1.0f}};
    m_vertexBuffer->SetSegmentData("Main", quad, 4, 2);
    m_indexBuffer->SetSegmentData("Main", kQuadIndices, 6, 2);

    using namespace Platform;
    OverlayDrawing::SetScreenStates(m_renderStateBlock, 1.0f, Blend::SrcAlpha, Blend::InvSrcAlpha);
    if (m_texture) {
        // Colour from the image (pre-transformed vertices without colour are white); alpha from
        // the image times the texture factor's alpha, which Render sets.
        m_renderStateBlock.AddStage(TextureOp::Modulate, TextureArg::Texture, TextureArg::Diffuse,
                                    TextureOp::Modulate, TextureArg::Texture, TextureArg::TFactor,
                                    m_texture, 0);
    } else {
        m_renderStateBlock.AddStage(TextureOp::SelectArg2, TextureArg::Texture, TextureArg::Diffuse,
                                    TextureOp::SelectArg2, TextureArg::Texture, TextureArg::Diffuse,
                                    nullptr, 0);
    }
    m_renderStateBlock.CompleteStages();
    m_renderStateBlock.Record(window, false);

    ReleaseScreenImage();
    if (m_texture) {
        // The image's texels exactly as the overlay filters them, alpha and all, unblended.
        OverlayDrawing::SetScreenStates(m_screenImageBlock, 1.0f, Blend::One, Blend::Zero);
        m_screenImageBlock.m_alphaBlendingOn = 0;
        m_screenImageBlock.AddStage(TextureOp::SelectArg1, TextureArg::Texture, TextureArg::Diffuse,
                                    TextureOp::SelectArg1, TextureArg::Texture, TextureArg::Diffuse,
                                    m_texture, 0);
        m_screenImageBlock.CompleteStages();
        m_screenImageBlock.Record(window, false);
        // The overlay's own stage and blend over the screen image, read texel for pixel.
        if (!m_screenImage) {
            m_screenImage.reset(new (std::nothrow) CKD3DTexture());
        }
        OverlayDrawing::SetScreenStates(m_screenImageDrawBlock, 1.0f, Blend::SrcAlpha,
                                        Blend::InvSrcAlpha);
        m_screenImageDrawBlock.AddStage(TextureOp::Modulate, TextureArg::Texture,
                                        TextureArg::Diffuse, TextureOp::Modulate,
                                        TextureArg::Texture, TextureArg::TFactor,
                                        m_screenImage.get(), sTextureStage::kTexelForPixel);
        m_screenImageDrawBlock.CompleteStages();
        m_screenImageDrawBlock.Record(window, false);
    }
    return S_OK;
}

void CKFxOverlay::ReleaseScreenImage() {
    if (m_screenImage && m_screenImage->m_texture) {
        m_screenImage->Release();
        if (m_screenImageBudget) {
            m_screenImageBudget->Give();
        }
    }
    m_screenImageSource.reset();
}

bool CKFxOverlay::HasScreenImage(CKD3DWindow* window) {
    if (!m_screenImage || !m_texture || !m_texture->m_texture || !window || !window->m_device ||
        !m_screenImageBlock.m_stateBlock || !m_screenImageDrawBlock.m_stateBlock) {
        return false;
    }
    if (m_screenImage->m_texture && m_screenImageSource.lock() == m_texture->m_texture) {
        return true;
    }
    ReleaseScreenImage();
    // Also for an image smaller than the screen: magnified, each pixel still filters four of its
    // texels, where the screen image gives one (and a covering overlay copies it whole). The
    // screen images of the overlays shown at once add up: the owner's budget says how many.
    if (!m_screenImageBudget || !m_screenImageBudget->Take()) {
        return false;
    }
    Platform::Device& device = *window->m_device;
    std::shared_ptr<Platform::Texture> image;
    std::shared_ptr<Platform::Surface> surface;
    if (Failed(device.CreateTexture(static_cast<std::uint32_t>(window->m_width),
                                    static_cast<std::uint32_t>(window->m_height), 1,
                                    Platform::Usage::RenderTarget, Platform::Format::A8R8G8B8,
                                    Platform::Pool::Default, image)) ||
        Failed(image->GetSurfaceLevel(0, surface))) {
        m_screenImageBudget->Give();
        return false;
    }
    // Drawn alone into the screen image: the scene's other targets are bound again by the
    // overlay's own draw.
    for (std::uint32_t i = 1; i < static_cast<std::uint32_t>(window->m_targetsPerPass); ++i) {
        device.SetRenderTarget(i, nullptr);
    }
    device.SetRenderTarget(0, surface);
    sPreTransformedTexturedVertex quad[6];
    ScreenQuad(window, 0.0f, quad);
    const bool drawn =
        Succeeded(m_screenImageBlock.Apply(window)) && Succeeded(DrawQuad(device, quad));
    SceneDrawing::BindSceneTargets(window);
    if (!drawn) {
        m_screenImageBudget->Give();
        return false;
    }
    m_screenImage->m_texture = std::move(image);
    m_screenImage->m_opaque = m_texture->m_opaque;
    m_screenImageSource = m_texture->m_texture;
    return true;
}

bool CKFxOverlay::CopyScreenImage(Platform::Device& device) {
    // Only where the draw would have written colour alone: a second target bound would have
    // received the quad's normals and positions too.
    std::shared_ptr<Platform::Surface> target;
    std::shared_ptr<Platform::Surface> other;
    std::shared_ptr<Platform::Surface> image;
    for (std::uint32_t i = 1; i < static_cast<std::uint32_t>(KPostProcessing::kSlotCount); ++i) {
        if (Succeeded(device.GetRenderTarget(i, other)) && other) {
            return false;
        }
    }
    Platform::SurfaceDesc targetDesc{};
    Platform::SurfaceDesc imageDesc{};
    if (Failed(device.GetRenderTarget(0, target)) || !target ||
        Failed(m_screenImage->m_texture->GetSurfaceLevel(0, image)) ||
        Failed(target->GetDesc(targetDesc)) || Failed(image->GetDesc(imageDesc)) ||
        targetDesc.width != imageDesc.width || targetDesc.height != imageDesc.height) {
        return false;
    }
    // The draw reaches no pixel outside the viewport or the scissor rectangle; the copy would.
    Platform::Viewport viewport{};
    std::uint32_t scissor = 1;
    if (Failed(device.GetViewport(viewport)) || viewport.x != 0 || viewport.y != 0 ||
        viewport.width != targetDesc.width || viewport.height != targetDesc.height ||
        Failed(device.GetRenderState(Platform::RenderState::ScissorTestEnable, scissor)) ||
        scissor != 0) {
        return false;
    }
    return Succeeded(
        device.StretchRect(image, nullptr, target, nullptr, Platform::TextureFilter::None));
}

KResult CKFxOverlay::DrawScreenImage(CKD3DWindow* window, bool covers) {
    Platform::Device& device = *window->m_device;
    m_screenImageDrawBlock.Apply(window);
    device.SetRenderState(Platform::RenderState::TextureFactor,
                          OverlayDrawing::TextureFactorFromAlpha(m_alpha));
    SceneDrawing::BindSceneTargets(window);
    // Drawn unblended at full strength, texel for pixel, the quad gives each pixel its texel
    // exactly: a copy of the screen image writes the same, without shading a pixel.
    if (covers && CopyScreenImage(device)) {
        return S_OK;
    }
    if (covers) {
        device.SetRenderState(Platform::RenderState::AlphaBlendEnable, 0);
    }
    sPreTransformedTexturedVertex quad[6];
    ScreenQuad(window, -0.5f, quad);
    const KResult drawn = DrawQuad(device, quad);
    if (covers) {
        device.SetRenderState(Platform::RenderState::AlphaBlendEnable, 1);
    }
    return drawn;
}

KResult CKFxOverlay::Render(CKD3DWindow* window) {
    using OverlayDrawing::eQuadBlend;
    eQuadBlend blend = eQuadBlend::BLENDED;
    if (m_texture) {
        const std::int32_t strength = m_alpha & 0xFF;
        // An image that failed to load was logged then; it shows nothing rather than a white
        // sheet. Faded out it leaves the scene as it is; an opaque one at full strength is the
        // image itself.
        if (!m_texture->m_texture || strength == 0) {
            blend = eQuadBlend::INVISIBLE;
        } else if (strength == 255 && m_texture->m_opaque) {
            blend = eQuadBlend::COVERS;
        }
    }
    const bool complete = m_vertexBuffer && m_indexBuffer &&
                          m_vertexBuffer->FindSegment("Main") >= 0 &&
                          m_indexBuffer->FindSegment("Main") >= 0;
    if (blend != eQuadBlend::INVISIBLE && complete && m_texture && HasScreenImage(window)) {
        return DrawScreenImage(window, blend == eQuadBlend::COVERS);
    }
    return OverlayDrawing::RenderScreenQuad(window, m_vertexBuffer.get(), m_indexBuffer.get(),
                                            m_renderStateBlock, m_alpha, blend);
}

KResult CKFxOverlay::OnLostDevice() {
    ReleaseScreenImage();
    m_screenImageBlock.ReleaseStateBlock();
    m_screenImageDrawBlock.ReleaseStateBlock();
    return OverlayDrawing::ReleaseScreenQuad(m_vertexBuffer.get(), m_indexBuffer.get(),
                                             m_renderStateBlock);
}

KResult CKFxOverlay::OnResetDevice(CKD3DWindow* window) {
    if (m_texture) {
        m_screenImageBlock.Record(window, true);
        m_screenImageDrawBlock.Record(window, true);
    }
    return OverlayDrawing::RestoreScreenQuad(window, m_vertexBuffer.get(), m_indexBuffer.get(),
                                             m_renderStateBlock);
}

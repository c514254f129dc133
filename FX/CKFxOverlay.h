#pragma once
// A full-screen image laid over the scene and faded by an alpha value that the timeline drives:
// the image's own alpha times alpha / 255, blended over what is drawn already.
#include "Engine/CKD3DTexture.h"
#include "Engine/CKFx.h"
#include "Engine/CKIndexBuffer.h"
#include "Engine/CKRenderStateBlock.h"
#include "Engine/CKVertexBuffer.h"
#include "Engine/VertexTypes.h"
#include "FX/CKScreenImageBudget.h"

#include <cstdint>
#include <memory>

class CKFxOverlay : public CKFx {
public:
    CKFxOverlay() = default;
    ~CKFxOverlay() override { ReleaseScreenImage(); }

    // Static buffers with the quad of the back buffer's current size, alpha 255, the block.
    KResult Init(CKD3DWindow* window) override;
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override {
        return CKFx::Update(window, level, spectrum, channelVolumes, pulse, frameTime, time);
    }
    // The draw's result, or -1 when a segment is missing.
    KResult Render(CKD3DWindow* window) override;
    KResult OnLostDevice() override;
    KResult OnResetDevice(CKD3DWindow* window) override;
    // The screen image goes: a screen-sized texture for each overlay would add up.
    void OnSwitchedOff() override { ReleaseScreenImage(); }

    // 0 (invisible) to 255 (opaque): the texture factor's alpha.
    std::int32_t m_alpha = 0;
    std::unique_ptr<CKVertexBuffer<sPreTransformedTexturedVertex>> m_vertexBuffer;
    std::unique_ptr<CKIndexBuffer<std::uint16_t>> m_indexBuffer;
    CKRenderStateBlock m_renderStateBlock;
    // The image, not owned; set by the owner before Init. Without one the quad is opaque white.
    CKD3DTexture* m_texture = nullptr;
    // Where the overlay takes its screen image from, not owned; set by the owner before Init and
    // outliving the overlay. Without one the overlay always draws from its image.
    CKScreenImageBudget* m_screenImageBudget = nullptr;

    // The image as the screen samples it, one texel a pixel, made on its first frame from the
    // image it shows (and again when that image is replaced or the device reset): a frame then
    // reads one texel a pixel instead of filtering between two mip levels of the image.
    std::unique_ptr<CKD3DTexture> m_screenImage;
    // Lets go of the screen image; the next frame drawn makes it again.
    void ReleaseScreenImage();

private:
    // Whether the screen image is there (made now if need be) for the image shown.
    bool HasScreenImage(CKD3DWindow* window);
    KResult DrawScreenImage(CKD3DWindow* window, bool covers);
    // The screen image copied onto the bound target, which it covers; false, and nothing
    // written, where the copy would not write what the draw does.
    bool CopyScreenImage(Platform::Device& device);
    // The image the screen image was made from; expired or another once it is replaced.
    std::weak_ptr<Platform::Texture> m_screenImageSource;
    // Samples the image as the overlay always has, into the screen image; and draws that.
    CKRenderStateBlock m_screenImageBlock;
    CKRenderStateBlock m_screenImageDrawBlock;
};

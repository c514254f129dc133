#pragma once
// An off-screen multisampled colour surface of the back buffer's size and a texture of the same
// size; drawing the object resolves the surface into the texture.
#include "Engine/CKFx.h"

#include <memory>

class CKD3DTexture;

namespace Platform {
class Surface;
}

class CKD3DRenderTarget : public CKFx {
public:
    CKD3DRenderTarget() = default;
    ~CKD3DRenderTarget() override;

    KResult Init(CKD3DWindow* window) override;
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override {
        return CKFx::Update(window, level, spectrum, channelVolumes, pulse, frameTime, time);
    }
    // Copies the whole surface into the whole texture.
    KResult Render(CKD3DWindow* window) override;
    KResult OnLostDevice() override;
    KResult OnResetDevice(CKD3DWindow* window) override { return Init(window); }

    std::shared_ptr<Platform::Surface> m_surface;
    // Level 0 of the texture.
    std::shared_ptr<Platform::Surface> m_textureSurface;
    // Owned, not borrowed.
    CKD3DTexture* m_texture = nullptr;
};

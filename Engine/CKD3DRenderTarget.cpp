/*
 * Init builds the multisampled surface, then the texture, then the handle to the texture's level
 * 0, which Render needs as its copy destination. OnLostDevice drops all three and is the single
 * teardown path, shared by destruction, repeated Init and device loss.
 */
#include "Engine/CKD3DRenderTarget.h"

#include "Engine/CKD3DTexture.h"
#include "Engine/CKD3DWindow.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/Surface.h"
#include "Platform/GL/Texture.h"

#include <new>

CKD3DRenderTarget::~CKD3DRenderTarget() {
    // Inside a destructor this virtual call binds to this class's own version, even for a derived
    // object.
    OnLostDevice();
}

KResult CKD3DRenderTarget::Init(CKD3DWindow* window) {
    if (!window || !window->m_device) {
        return E_POINTER;
    }
    // A second Init (a reset) starts from nothing rather than leaking the old objects.
    OnLostDevice();
    Platform::Device& device = *window->m_device;
    const Platform::PresentParameters& present = window->m_presentParameters;
    const std::uint32_t width = static_cast<std::uint32_t>(window->m_width);
    const std::uint32_t height = static_cast<std::uint32_t>(window->m_height);
    const std::uint32_t format = present.backBufferFormat;

    // Surface and texture get the same size and format, so the copy in Render needs no scaling: a
    // 1280 by 720 window gives two 1280 by 720 images.
    KResult result = device.CreateRenderTarget(width, height, format, present.multiSampleType,
                                               present.multiSampleQuality, false, m_surface);
    if (Failed(result)) {
        return result;
    }
    m_texture = new (std::nothrow) CKD3DTexture;
    if (!m_texture) {
        return E_OUTOFMEMORY;
    }
    result = device.CreateTexture(width, height, 1, Platform::Usage::RenderTarget, format,
                                  Platform::Pool::Default, m_texture->m_texture);
    // A failure here leaves the surface and the empty holder in place. Render then refuses to run
    // because m_textureSurface is null, and the next Init or the destructor clears the remains.
    if (Failed(result)) {
        return result;
    }
    result = m_texture->m_texture->GetSurfaceLevel(0, m_textureSurface);
    if (Failed(result)) {
        return result;
    }
    return S_OK;
}

KResult CKD3DRenderTarget::Render(CKD3DWindow* window) {
    if (!window || !window->m_device || !m_surface || !m_textureSurface) {
        return E_POINTER;
    }
    const KResult result = window->m_device->StretchRect(m_surface, nullptr, m_textureSurface,
                                                         nullptr, Platform::TextureFilter::None);
    return Failed(result) ? result : S_OK;
}

KResult CKD3DRenderTarget::OnLostDevice() {
    m_surface.reset();
    m_textureSurface.reset();
    // Deleting null does nothing, so this can run before Init or twice in a row.
    delete m_texture;
    m_texture = nullptr;
    return S_OK;
}

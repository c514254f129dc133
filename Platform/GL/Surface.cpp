/*
 * Represents one drawable image, either a level of a texture or a stand-alone GL renderbuffer.
 * Locks are forwarded to the texture, which the surface keeps alive through shared ownership;
 * other kinds refuse them.
 */
#include "Platform/GL/Surface.h"

#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceImpl.h"
#include "Platform/GL/Texture.h"

namespace Platform {

Surface::Surface(Device* device, Kind kind, const SurfaceDesc& desc,
                 std::shared_ptr<Texture> texture, std::uint32_t level)
    : Resource(device, desc.pool, desc.usage), m_kind(kind), m_desc(desc),
      m_texture(std::move(texture)), m_level(level), m_renderBuffer(0) {}

Surface::~Surface() {
    // A null device means Invalidate has already freed the renderbuffer. The call is made here
    // because the base destructor can no longer reach this override.
    if (m_device != nullptr) {
        ReleaseDeviceObjects();
    }
}

void Surface::ReleaseDeviceObjects() {
    if (m_renderBuffer != 0) {
        // The device drops the name before GL frees it, since GL may hand the same name out again.
        m_device->GetImpl().ForgetRenderbuffer(m_renderBuffer);
        glDeleteRenderbuffers(1, &m_renderBuffer);
        m_renderBuffer = 0;
    }
}

KResult Surface::GetDesc(SurfaceDesc& desc) const {
    desc = m_desc;
    return S_OK;
}

KResult Surface::LockRect(LockedRect& locked, const Rect* rect, std::uint32_t flags) {
    if (!IsValid() || m_kind != Kind::TextureLevel || !m_texture) {
        locked = LockedRect{0, nullptr};
        return DeviceResult::InvalidCall;
    }
    return m_texture->LockRect(m_level, locked, rect, flags);
}

KResult Surface::UnlockRect() {
    if (!IsValid() || m_kind != Kind::TextureLevel || !m_texture) {
        return DeviceResult::InvalidCall;
    }
    return m_texture->UnlockRect(m_level);
}

} // namespace Platform

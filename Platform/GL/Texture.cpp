/*
 * Gives the CPU access to a GL texture's levels and hands out surfaces that stand for them.
 * LockRect fills a memory copy of a level and returns a pointer into it; UnlockRect uploads the
 * locked rectangle from that copy unless the lock was read-only. The GL work on pixels goes
 * through the DeviceImpl, so a texture whose device pointer is gone refuses locks and surfaces.
 */
#include "Platform/GL/Texture.h"

#include <algorithm>

#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceImpl.h"
#include "Platform/GL/FormatTable.h"
#include "Platform/GL/Surface.h"

namespace Platform {

// Makes one lock state for each level, so different levels can be locked at the same time. The GL
// name starts at 0, which means no GL texture yet.
Texture::Texture(Device* device, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                 std::uint32_t usage, std::uint32_t format, std::uint32_t pool)
    : Resource(device, pool, usage), m_width(width), m_height(height), m_levels(levels),
      m_format(format), m_name(0), m_locks(levels) {}

// After an invalidation the device pointer is null and there is nothing left to release through
// it.
Texture::~Texture() {
    if (m_device != nullptr) {
        ReleaseDeviceObjects();
    }
}

void Texture::ReleaseDeviceObjects() {
    if (m_name != 0) {
        // The device must drop the name before it is deleted, since GL may give the same number to
        // a new texture.
        m_device->GetImpl().ForgetTexture(m_name);
        glDeleteTextures(1, &m_name);
        m_name = 0;
    }
}

// Sizes halve with each level but stop at 1: level 7 of a 256 x 64 texture is 2 x 1.
KResult Texture::GetLevelDesc(std::uint32_t level, SurfaceDesc& desc) const {
    if (level >= m_levels) {
        return DeviceResult::InvalidCall;
    }
    desc = SurfaceDesc{m_format,
                       m_usage,
                       m_pool,
                       MultisampleType::None,
                       0,
                       std::max(1u, m_width >> level),
                       std::max(1u, m_height >> level)};
    return S_OK;
}

KResult Texture::GetSurfaceLevel(std::uint32_t level, std::shared_ptr<Surface>& surface) {
    surface.reset();
    if (!IsValid() || level >= m_levels) {
        return DeviceResult::InvalidCall;
    }
    if (level == 0) {
        surface = m_level0.lock();
        if (surface) {
            return S_OK;
        }
    }
    SurfaceDesc desc{};
    GetLevelDesc(level, desc);
    // The surface shares ownership of this texture, so the texture must itself be held by a
    // shared_ptr.
    surface.reset(
        new Surface(m_device, Surface::Kind::TextureLevel, desc, shared_from_this(), level));
    if (level == 0) {
        // Held weakly: a strong pointer would form a cycle with the surface's own, and neither
        // would be freed.
        m_level0 = surface;
    }
    return S_OK;
}

KResult Texture::LockRect(std::uint32_t level, LockedRect& locked, const Rect* rect,
                          std::uint32_t flags) {
    locked = LockedRect{0, nullptr};
    if (!IsValid() || level >= m_levels || m_locks[level].locked ||
        (m_usage & Usage::RenderTarget) != 0) {
        return DeviceResult::InvalidCall;
    }
    const FormatInfo* info = FindFormat(m_format);
    const std::uint32_t w = std::max(1u, m_width >> level);
    const std::uint32_t h = std::max(1u, m_height >> level);
    const Rect whole{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
    const Rect area = rect ? *rect : whole;
    if (area.left < 0 || area.top < 0 || area.right > whole.right || area.bottom > whole.bottom ||
        area.left >= area.right || area.top >= area.bottom) {
        return DeviceResult::InvalidCall;
    }
    LockState& lock = m_locks[level];
    // The copy covers the whole level even for a small rectangle.
    lock.bytes.resize(static_cast<std::size_t>(w) * h * info->bytesPerPixel);
    if ((flags & LockFlag::Discard) == 0) {
        m_device->GetImpl().ReadTextureLevel(m_name, level, w, h, *info, lock.bytes.data());
    }
    lock.locked = true;
    lock.rect = area;
    lock.flags = flags;
    // Rows keep the full level's pitch. With 4-byte pixels and a width of 64 it is 256, so a
    // rectangle at left 8, top 2 starts at byte 544.
    const std::size_t pitch = static_cast<std::size_t>(w) * info->bytesPerPixel;
    locked.pitch = static_cast<std::int32_t>(pitch);
    locked.bits = lock.bytes.data() + static_cast<std::size_t>(area.top) * pitch +
                  static_cast<std::size_t>(area.left) * info->bytesPerPixel;
    return S_OK;
}

KResult Texture::UnlockRect(std::uint32_t level) {
    if (!IsValid() || level >= m_levels || !m_locks[level].locked) {
        return DeviceResult::InvalidCall;
    }
    LockState& lock = m_locks[level];
    lock.locked = false;
    if ((lock.flags & LockFlag::ReadOnly) == 0) {
        const FormatInfo* info = FindFormat(m_format);
        const std::uint32_t w = std::max(1u, m_width >> level);
        const std::size_t pitch = static_cast<std::size_t>(w) * info->bytesPerPixel;
        const std::uint8_t* first = lock.bytes.data() +
                                    static_cast<std::size_t>(lock.rect.top) * pitch +
                                    static_cast<std::size_t>(lock.rect.left) * info->bytesPerPixel;
        m_device->GetImpl().UploadTextureRect(m_name, level, *info, lock.rect, w, first);
    }
    // Keep the memory only for textures that are written again and again.
    if ((m_usage & Usage::Dynamic) == 0) {
        // Swapping with an empty vector gives the memory back, which clear() would not; the
        // pointer from LockRect is dead from here.
        std::vector<std::uint8_t>().swap(lock.bytes);
    }
    return S_OK;
}

} // namespace Platform

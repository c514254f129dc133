#pragma once
// A 2D texture with its mip levels. Rows are stored top row first: a read at v = 0 sees the top of
// the image, or of what was drawn into a render-target texture.
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/GL/DeviceTypes.h"
#include "Platform/GL/Resource.h"

namespace Platform {

class Surface;

class Texture : public Resource, public std::enable_shared_from_this<Texture> {
public:
    ~Texture() override;

    std::uint32_t GetLevelCount() const { return m_levels; }
    std::uint32_t GetFormat() const { return m_format; }
    std::uint32_t GetWidth() const { return m_width; }
    std::uint32_t GetHeight() const { return m_height; }
    KResult GetLevelDesc(std::uint32_t level, SurfaceDesc& desc) const;
    // The surface of one level; it keeps the texture alive.
    KResult GetSurfaceLevel(std::uint32_t level, std::shared_ptr<Surface>& surface);
    // Managed, system-memory and dynamic textures can be written through a lock; the pixels are
    // 32-bit 0xAARRGGBB words (for 8-bit formats) or the format's own layout.
    KResult LockRect(std::uint32_t level, LockedRect& locked, const Rect* rect,
                     std::uint32_t flags);
    KResult UnlockRect(std::uint32_t level);

    // The GL texture name, for the platform's own shader programs.
    unsigned int GetGLName() const { return m_name; }

private:
    friend class DeviceImpl;
    Texture(Device* device, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
            std::uint32_t usage, std::uint32_t format, std::uint32_t pool);
    void ReleaseDeviceObjects() override;

    std::uint32_t m_width;
    std::uint32_t m_height;
    std::uint32_t m_levels;
    std::uint32_t m_format;
    unsigned int m_name;
    struct LockState {
        bool locked = false;
        Rect rect{};
        std::uint32_t flags = 0;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<LockState> m_locks;
    // Render-target textures keep the surface of level 0 so that every caller gets the same one.
    std::weak_ptr<Surface> m_level0;
};

} // namespace Platform

#pragma once
// A two-dimensional image the device can draw into or copy between: a level of a texture, a
// stand-alone (possibly multisampled) render target, the back buffer, or a depth-stencil buffer.
#include <cstdint>
#include <memory>

#include "Platform/GL/DeviceTypes.h"
#include "Platform/GL/Resource.h"

namespace Platform {

class Texture;

class Surface : public Resource {
public:
    enum class Kind { TextureLevel, RenderBuffer, DepthStencil };

    ~Surface() override;

    KResult GetDesc(SurfaceDesc& desc) const;
    // The texture this surface is a level of, or null.
    std::shared_ptr<Texture> GetContainer() const { return m_texture; }
    std::uint32_t GetLevel() const { return m_level; }
    Kind GetKind() const { return m_kind; }
    // Texture levels delegate to their texture's lock.
    KResult LockRect(LockedRect& locked, const Rect* rect, std::uint32_t flags);
    KResult UnlockRect();

private:
    friend class DeviceImpl;
    friend class Texture;
    Surface(Device* device, Kind kind, const SurfaceDesc& desc, std::shared_ptr<Texture> texture,
            std::uint32_t level);
    void ReleaseDeviceObjects() override;

    Kind m_kind;
    SurfaceDesc m_desc;
    std::shared_ptr<Texture> m_texture;
    std::uint32_t m_level;
    unsigned int m_renderBuffer; // GL renderbuffer name for stand-alone surfaces
};

} // namespace Platform

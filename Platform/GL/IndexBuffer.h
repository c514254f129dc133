#pragma once
// 16-bit (Format::Index16) or 32-bit (Format::Index32) indices on the device, mirrored in memory
// like vertex buffers.
#include <cstdint>
#include <vector>

#include "Platform/GL/Resource.h"

namespace Platform {

class IndexBuffer : public Resource {
public:
    ~IndexBuffer() override;

    std::uint32_t GetLength() const { return m_length; }
    std::uint32_t GetFormat() const { return m_format; }
    KResult Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags);
    KResult Unlock();
    // Whether the buffer holds its bytes in memory as well as on the GL side.
    bool HoldsMemoryCopy() const { return !m_copy.empty(); }

    unsigned int GetGLName() const { return m_name; }

private:
    friend class DeviceImpl;
    IndexBuffer(Device* device, std::uint32_t length, std::uint32_t usage, std::uint32_t format,
                std::uint32_t pool);
    void ReleaseDeviceObjects() override;
    // The GL storage lives as long as the buffer (a managed one survives a reset), so the memory
    // copy exists only while locked and is filled back from the GL when a lock needs the old
    // bytes. Only a dynamic buffer written again and again keeps it, to spare an allocation on
    // every rewrite.
    bool KeepsCopy() const;
    void DropCopy();

    std::uint32_t m_length;
    std::uint32_t m_format;
    unsigned int m_name;
    std::vector<std::uint8_t> m_copy;
    bool m_locked;
    std::uint32_t m_lockOffset;
    std::uint32_t m_lockSize;
    std::uint32_t m_lockFlags;
    std::uint32_t m_writes;
};

} // namespace Platform

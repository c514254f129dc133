#pragma once
// 16-bit (Format::Index16) or 32-bit (Format::Index32) indices on the device.
#include "Platform/GL/GpuBuffer.h"

namespace Platform {

class IndexBuffer : public GpuBuffer {
public:
    std::uint32_t GetFormat() const { return m_format; }
    bool HoldsIndices() const override { return true; }

private:
    friend class DeviceImpl;
    IndexBuffer(Device* device, std::uint32_t length, std::uint32_t usage, std::uint32_t format,
                std::uint32_t pool)
        : GpuBuffer(device, length, usage, pool), m_format(format) {}

    std::uint32_t m_format;
};

} // namespace Platform

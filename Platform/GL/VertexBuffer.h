#pragma once
// Vertex data on the device, with the vertex format code it was created with.
#include "Platform/GL/GpuBuffer.h"

namespace Platform {

class VertexBuffer : public GpuBuffer {
public:
    std::uint32_t GetFVF() const { return m_fvf; }

private:
    friend class DeviceImpl;
    VertexBuffer(Device* device, std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                 std::uint32_t pool)
        : GpuBuffer(device, length, usage, pool), m_fvf(fvf) {}

    std::uint32_t m_fvf;
};

} // namespace Platform

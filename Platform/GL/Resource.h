#pragma once
// Base of everything a device creates. A resource in the default pool does not survive a reset of
// its device: the device invalidates it (its GL objects are freed) and its owner creates it again.
#include <cstdint>

#include "Generic/ResultCodes.h"

namespace Platform {

class Device;

class Resource {
public:
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;
    virtual ~Resource();

    std::uint32_t GetPool() const { return m_pool; }
    std::uint32_t GetUsage() const { return m_usage; }
    // False once the device was reset (default pool) or destroyed: the object is dead and every
    // operation on it fails; its owner releases it and creates a new one.
    bool IsValid() const { return m_device != nullptr; }
    Device* GetDevice() const { return m_device; }

protected:
    Resource(Device* device, std::uint32_t pool, std::uint32_t usage);
    // Frees the GL objects; called with the device's context current.
    virtual void ReleaseDeviceObjects() = 0;

    Device* m_device;
    std::uint32_t m_pool;
    std::uint32_t m_usage;

private:
    friend class DeviceImpl;
    void Invalidate();
};

} // namespace Platform

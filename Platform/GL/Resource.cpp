#include "Platform/GL/Resource.h"

#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceImpl.h"

namespace Platform {

Resource::Resource(Device* device, std::uint32_t pool, std::uint32_t usage)
    : m_device(device), m_pool(pool), m_usage(usage) {
    if (m_device != nullptr) {
        m_device->GetImpl().Register(this);
    }
}

Resource::~Resource() {
    // Derived destructors free their GL objects; the registry entry goes here.
    if (m_device != nullptr) {
        m_device->GetImpl().Unregister(this);
    }
}

void Resource::Invalidate() {
    if (m_device == nullptr) {
        return;
    }
    ReleaseDeviceObjects();
    m_device->GetImpl().Unregister(this);
    m_device = nullptr;
}

} // namespace Platform

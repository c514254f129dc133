#include "Platform/GL/DeviceFactory.h"

#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/DeviceImpl.h"

namespace Platform {

KResult CreateHeadlessDevice(std::uint32_t deviceType, const PresentParameters& parameters,
                             std::unique_ptr<Device>& device) {
    if (deviceType == DeviceType::Reference) {
        SelectSoftwareRasteriser();
    }
    return DeviceImpl::Create(CreateEglSurfacelessContext(), deviceType, parameters, device);
}

KResult CreateWindowedDevice(void* sdlWindow, std::uint32_t deviceType,
                             const PresentParameters& parameters, std::unique_ptr<Device>& device) {
    if (sdlWindow == nullptr) {
        device.reset();
        return E_POINTER;
    }
    return DeviceImpl::Create(CreateSdlWindowContext(sdlWindow), deviceType, parameters, device);
}

} // namespace Platform

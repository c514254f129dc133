#include "Platform/GL/DeviceFactory.h"

#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/DeviceImpl.h"
#include "Platform/GL/FormatTable.h"

namespace Platform {

KResult CreateHeadlessDevice(std::uint32_t deviceType, const PresentParameters& parameters,
                             std::unique_ptr<Device>& device) {
    if (deviceType == DeviceType::Reference) {
        SelectSoftwareRasteriser();
    }
#ifdef __EMSCRIPTEN__
    // A page has no context without a canvas: the page's own carries the offscreen back buffer.
    return DeviceImpl::Create(CreateCanvasContext(nullptr, false), deviceType, parameters, device);
#else
    return DeviceImpl::Create(CreateEglSurfacelessContext(), deviceType, parameters, device);
#endif
}

KResult CreateWindowedDevice(void* sdlWindow, std::uint32_t deviceType,
                             const PresentParameters& parameters, std::unique_ptr<Device>& device) {
    if (sdlWindow == nullptr) {
        device.reset();
        return E_POINTER;
    }
#ifdef __EMSCRIPTEN__
    // In the browser the window is the canvas, named by its CSS selector.
    return DeviceImpl::Create(CreateCanvasContext(static_cast<const char*>(sdlWindow), true),
                              deviceType, parameters, device);
#else
    return DeviceImpl::Create(CreateSdlWindowContext(sdlWindow), deviceType, parameters, device);
#endif
}

KResult CheckDeviceFormat(std::uint32_t deviceType, std::uint32_t adapterFormat,
                          std::uint32_t usage, std::uint32_t format) {
    if (deviceType < DeviceType::Hardware || deviceType > DeviceType::Software ||
        (adapterFormat != Format::X8R8G8B8 && adapterFormat != Format::A8R8G8B8 &&
         adapterFormat != Format::R5G6B5)) {
        return DeviceResult::NotAvailable;
    }
    const FormatInfo* info = FindFormat(format);
    if (info == nullptr) {
        return DeviceResult::NotAvailable;
    }
    const bool wantsDepth = (usage & Usage::DepthStencil) != 0;
    // Usage and format have to agree both ways: a colour format asked for as depth is refused, and
    // so is a depth format asked for without the depth bit.
    if (wantsDepth != info->depth) {
        return DeviceResult::NotAvailable;
    }
    // Every colour format of the table can be drawn into and blended on GL 3.3.
    return S_OK;
}

} // namespace Platform

#pragma once
// Creating devices. The headless device renders into an offscreen back buffer on an EGL context
// that needs no display (tests, capture, batch work). The windowed device presents into an SDL
// window, handed over as an opaque pointer so that callers need no SDL header here. Device type
// DeviceType::Reference forces the software rasteriser.
#include <cstdint>
#include <memory>

#include "Generic/ResultCodes.h"
#include "Platform/GL/DeviceTypes.h"

namespace Platform {

class Device;

KResult CreateHeadlessDevice(std::uint32_t deviceType, const PresentParameters& parameters,
                             std::unique_ptr<Device>& device);

// sdlWindow is an SDL_Window*, created with the flags of GetDeviceWindowFlags() after
// PrepareDeviceWindow() was called; in the browser build, the canvas's CSS selector (a const
// char*, Platform/Web's Window::NativeHandle).
KResult CreateWindowedDevice(void* sdlWindow, std::uint32_t deviceType,
                             const PresentParameters& parameters, std::unique_ptr<Device>& device);

// Whether textures or surfaces of a format can be made with the given usage (Usage bits:
// RenderTarget, DepthStencil, QueryPostPixelShaderBlending), before any device exists: S_OK or
// DeviceResult::NotAvailable. Every device type offers the same formats.
KResult CheckDeviceFormat(std::uint32_t deviceType, std::uint32_t adapterFormat,
                          std::uint32_t usage, std::uint32_t format);

// Sets the GL attributes the device needs; call before creating the SDL window. A reference
// device type selects the software rasteriser, which must be chosen before the first context.
void PrepareDeviceWindow(std::uint32_t deviceType);
// SDL window flags (SDL_WindowFlags bits) the device's window must be created with.
std::uint32_t GetDeviceWindowFlags();

} // namespace Platform

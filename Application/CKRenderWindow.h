#pragma once
// The render window and its device: the borderless window, the device made from the launcher's
// choices (through the acceptance and settings callbacks), and the window object every drawing
// operation receives.
#include "Application/sDisplaySettings.h"
#include "Generic/ResultCodes.h"
#include "Platform/GL/DeviceTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class CKD3DWindow;
namespace Platform {
class Device;
class Window;
} // namespace Platform

// Vertex processing choices of the device settings.
constexpr std::uint32_t kBehaviourSoftwareVertexProcessing = 0x20;
constexpr std::uint32_t kBehaviourHardwareVertexProcessing = 0x40;
constexpr std::uint32_t kBehaviourPureDevice = 0x10;
// Usage and resource numbers of a format query.
constexpr std::uint32_t kUsageRenderTarget = 0x1;
constexpr std::uint32_t kUsagePostPixelShaderBlending = 0x80000;
constexpr std::uint32_t kResourceTexture = 3;

// What the device is made from.
struct sDeviceSettings {
    std::int32_t adapter = 0;
    std::uint32_t deviceType = 0;
    std::uint32_t adapterFormat = 0;
    std::uint32_t behaviourFlags = 0;
    Platform::PresentParameters presentParameters{};
};

// Answers whether a format supports a usage on an adapter and device type.
using FormatQuery = bool (*)(std::int32_t adapter, std::uint32_t deviceType,
                             std::uint32_t adapterFormat, std::uint32_t usage,
                             std::uint32_t resourceType, std::uint32_t format);

void FillDeviceSettings(const sDisplaySettings& settings, void* deviceWindow, sDeviceSettings& out);
// Accepts a device that blends onto its back-buffer format as a texture, renders into A8R8G8B8
// textures, and has pixel shaders of version 2.0 or later.
bool IsDeviceAcceptable(const Platform::Caps& caps, std::uint32_t adapterFormat,
                        std::uint32_t backBufferFormat, bool windowed, FormatQuery query);
// Falls back to software vertex processing for a device without hardware transform and lighting
// or without vertex shaders 2.0. Always true.
bool ModifyDeviceSettings(sDeviceSettings& settings, const Platform::Caps& caps);
// Our device's answer to a format query: the 32-bit colour formats do everything asked here.
bool DeviceFormatSupported(std::int32_t adapter, std::uint32_t deviceType,
                           std::uint32_t adapterFormat, std::uint32_t usage,
                           std::uint32_t resourceType, std::uint32_t format);

// Checks a created device with the two callbacks: E_FAIL (with the reason) when the device is
// refused; otherwise the settings may have been adjusted.
KResult AcceptDevice(const Platform::Caps& caps, sDeviceSettings& settings, std::string& reason);

// Everything the start-up makes for the window; lives until the process ends.
struct sRenderWindow {
    sRenderWindow();
    ~sRenderWindow();
    std::unique_ptr<Platform::Window> window;
    std::unique_ptr<Platform::Device> device;
    std::unique_ptr<CKD3DWindow> windowObject;
    sDeviceSettings deviceSettings;
};

// A point of a window whose client area is clientWidth x clientHeight, taken into the pixel of the
// window object's back buffer under it (the buffer is shown fitted into the window, between bars).
void ClientPointToBackBuffer(const CKD3DWindow& windowObject, std::int32_t clientWidth,
                             std::int32_t clientHeight, std::int32_t& x, std::int32_t& y);

// The window object of a device made already (out.device), with the device's own presentation
// parameters, which may differ from those asked for. E_FAIL when it cannot be made.
KResult MakeWindowObject(sRenderWindow& out);

// Runs the launcher when asked (else takes g_displaySettings as they are), opens the window and
// makes the device and the window object. 0; E_ABORT after Cancel; E_FAIL when the window or the
// window object cannot be made; the device's error when it cannot be made or is refused; the
// launcher's when its dialog cannot be shown. Every failure but Cancel is shown to the user and
// logged.
KResult CreateRenderWindow(bool runLauncher, sRenderWindow& out);

// The device without a window, for runs that draw offline: width x height, the reference type
// when asked. Checked by the same callbacks.
KResult CreateOfflineWindow(std::int32_t width, std::int32_t height, bool reference,
                            sRenderWindow& out);

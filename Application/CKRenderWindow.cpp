#include "Application/CKRenderWindow.h"

#include "Application/CKLauncher.h"
#include "Application/CKMainLoop.h"
#include "Engine/CKD3DWindow.h"
#include "Generic/CKLogFile.h"
#include "Generic/CKWString.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/DeviceFactory.h"
#include "Platform/SDL/MessageBox.h"
#include "Platform/SDL/Window.h"

#include <cstdio>
#include <new>

namespace {

// Size passed for the window itself. The chosen width and height go to the back buffer and the
// full-screen mode instead.
constexpr std::int32_t kWindowWidth = 1024;
constexpr std::int32_t kWindowHeight = 768;
// The launcher offers the filter levels up to this when no device can be asked.
constexpr std::uint32_t kLauncherMaxAnisotropy = 16;

// The filter levels the device offers, from a small offscreen device of the same kind.
std::uint32_t DeviceMaxAnisotropy() {
    // Runs before the launcher, so no choice of the user exists yet. The size hardly matters
    // because only the capabilities are read, and the probe device is gone before the real one is
    // made.
    sDeviceSettings probe;
    sDisplaySettings settings;
    settings.width = 16;
    settings.height = 16;
    settings.windowed = 1;
    FillDeviceSettings(settings, nullptr, probe);
    std::unique_ptr<Platform::Device> device;
    if (Failed(Platform::CreateHeadlessDevice(probe.deviceType, probe.presentParameters, device)) ||
        !device) {
        return kLauncherMaxAnisotropy;
    }
    Platform::Caps caps{};
    device->GetDeviceCaps(caps);
    return caps.maxAnisotropy;
}

// A failure the user must see: a message box (or standard error without a display) and the log.
void Report(const char* function, const std::string& text) {
    // Without a display the box itself goes to standard error.
    if (Platform::ShowErrorMessage("kvt", text)) {
        std::fprintf(stderr, "kvt: %s\n", text.c_str());
    }
    LogError(CKWString::FromUtf8(function).c_str(), CKWString::FromUtf8(text).c_str(), __FILE__,
             __LINE__);
}

} // namespace

// Defined here, where the owned types are complete; the header only forward-declares them, and
// unique_ptr needs the full type to delete.
sRenderWindow::sRenderWindow() = default;
sRenderWindow::~sRenderWindow() {
    // The window object refers to the device, which presents into the window.
    windowObject.reset();
    device.reset();
    window.reset();
}

KResult CreateRenderWindow(bool runLauncher, sRenderWindow& out) {
    if (runLauncher) {
        const KResult launcher = RunLauncher(DeviceMaxAnisotropy());
        if (Failed(launcher)) {
            // Cancel is the user's choice, not a failure to report.
            return launcher == E_FAIL ? E_ABORT : launcher;
        }
    }
    const sDisplaySettings& settings = g_displaySettings;
    const std::uint32_t deviceType =
        settings.referenceDevice ? Platform::DeviceType::Reference : Platform::DeviceType::Hardware;

    Platform::PrepareDeviceWindow(deviceType);
    out.window = std::make_unique<Platform::Window>();
    Platform::WindowDesc desc;
    // The window takes the chosen size (made smaller, keeping its aspect, on a smaller display);
    // the back buffer is scaled into it whatever size the user gives it later.
    desc.width = settings.width > 0 ? settings.width : kWindowWidth;
    desc.height = settings.height > 0 ? settings.height : kWindowHeight;
    desc.adapter = settings.adapter;
    desc.fullScreen = settings.windowed == 0;
    desc.fullScreenMode = {settings.width, settings.height, settings.refreshRate};
    desc.openGL = true;
    if (Failed(out.window->Create(desc))) {
        Report("CreateRenderWindow", out.window->Error());
        return E_FAIL;
    }
    g_renderWindowHandle = out.window->NativeHandle();

    FillDeviceSettings(settings, out.window->NativeHandle(), out.deviceSettings);
    const KResult created =
        Platform::CreateWindowedDevice(out.window->NativeHandle(), out.deviceSettings.deviceType,
                                       out.deviceSettings.presentParameters, out.device);
    if (Failed(created) || !out.device) {
        Report("CreateRenderWindow", "The graphics device could not be created.");
        return Failed(created) && created != E_ABORT ? created : E_FAIL;
    }
    Platform::Caps caps{};
    out.device->GetDeviceCaps(caps);
    std::string reason;
    if (Failed(AcceptDevice(caps, out.deviceSettings, reason))) {
        Report("CreateRenderWindow", reason);
        out.device.reset();
        return Platform::DeviceResult::NotAvailable;
    }
    return MakeWindowObject(out);
}

// The render window in the browser: the page's canvas and the device on its WebGL 2 context. The
// page's form has been the launcher, so the choices are in g_displaySettings already.
#include "Application/CKRenderWindow.h"

#include "Application/CKMainLoop.h"
#include "Engine/CKD3DWindow.h"
#include "Generic/CKLogFile.h"
#include "Generic/CKWString.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/DeviceFactory.h"
#include "Platform/Web/Page.h"
#include "Platform/Web/Window.h"

namespace {

// What the viewer must see: on the page, in the console and in the log.
void Report(const char* function, const std::string& text) {
    Platform::ShowPageMessage("kvt", text);
    LogError(CKWString::FromUtf8(function).c_str(), CKWString::FromUtf8(text).c_str(), __FILE__,
             __LINE__);
}

} // namespace

sRenderWindow::sRenderWindow() = default;
sRenderWindow::~sRenderWindow() {
    // The window object refers to the device, which presents into the canvas.
    windowObject.reset();
    device.reset();
    window.reset();
}

KResult CreateRenderWindow(bool, sRenderWindow& out) {
    sDisplaySettings settings = g_displaySettings;
    // Full screen is the page's to ask for; the device never switches a display's mode.
    settings.windowed = 1;
    out.window = std::make_unique<Platform::Window>();
    if (Failed(out.window->Create(settings.width, settings.height))) {
        Report("CreateRenderWindow", out.window->Error());
        return E_FAIL;
    }
    g_renderWindowHandle = out.window->NativeHandle();
    FillDeviceSettings(settings, out.window->NativeHandle(), out.deviceSettings);
    const KResult created =
        Platform::CreateWindowedDevice(out.window->NativeHandle(), out.deviceSettings.deviceType,
                                       out.deviceSettings.presentParameters, out.device);
    if (Failed(created) || !out.device) {
        Report("CreateRenderWindow", "The graphics device could not be created: this browser "
                                     "gives the page no WebGL 2.");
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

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

constexpr std::uint32_t kMinimumPixelShader = 0xFFFF0200u;
constexpr std::uint32_t kMinimumVertexShader = 0xFFFE0200u;
constexpr std::int32_t kWindowWidth = 1024;
constexpr std::int32_t kWindowHeight = 768;
// The launcher offers the filter levels up to this when no device can be asked.
constexpr std::uint32_t kLauncherMaxAnisotropy = 16;

// The filter levels the device offers, from a small offscreen device of the same kind.
std::uint32_t DeviceMaxAnisotropy() {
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

// A failure the user must see: a message box (or standard error without a display, and always
// for runs without a window, which nobody may be watching) and the log.
void Report(const char* function, const std::string& text, bool box = true) {
    // Without a display the box itself goes to standard error.
    if (!box || Platform::ShowErrorMessage("kvt", text)) {
        std::fprintf(stderr, "kvt: %s\n", text.c_str());
    }
    LogError(CKWString::FromUtf8(function).c_str(), CKWString::FromUtf8(text).c_str(), __FILE__,
             __LINE__);
}

KResult MakeWindowObject(sRenderWindow& out) {
    out.windowObject.reset(new (std::nothrow) CKD3DWindow(out.device.get()));
    if (!out.windowObject) {
        return E_FAIL;
    }
    // The device's own parameters, which may differ from the requested ones after adjustment.
    out.windowObject->m_presentParameters = out.device->GetPresentParameters();
    out.windowObject->m_maxAnisotropy = g_displaySettings.maxAnisotropy;
    return S_OK;
}

} // namespace

sRenderWindow::sRenderWindow() = default;
sRenderWindow::~sRenderWindow() {
    // The window object refers to the device, which presents into the window.
    windowObject.reset();
    device.reset();
    window.reset();
}

void FillDeviceSettings(const sDisplaySettings& settings, void* deviceWindow,
                        sDeviceSettings& out) {
    using namespace Platform;
    out = sDeviceSettings();
    out.adapter = settings.adapter;
    out.deviceType = settings.referenceDevice ? DeviceType::Reference : DeviceType::Hardware;
    out.adapterFormat = Format::X8R8G8B8;
    out.behaviourFlags = kBehaviourHardwareVertexProcessing | kBehaviourPureDevice;
    PresentParameters& p = out.presentParameters;
    p.backBufferWidth = static_cast<std::uint32_t>(settings.width);
    p.backBufferHeight = static_cast<std::uint32_t>(settings.height);
    p.backBufferFormat = Format::A8R8G8B8;
    p.backBufferCount = 2;
    p.multiSampleType = MultisampleType::None;
    p.multiSampleQuality = 0;
    p.swapEffect = SwapEffect::Discard;
    p.deviceWindow = deviceWindow;
    p.windowed = settings.windowed ? 1 : 0;
    p.enableAutoDepthStencil = 1;
    p.autoDepthStencilFormat = Format::D24X8;
    p.flags = 0;
    p.fullScreenRefreshRateInHz =
        settings.windowed ? 0u : static_cast<std::uint32_t>(settings.refreshRate);
    switch (settings.verticalSync) {
        case VSYNC_OFF:
            p.presentationInterval = PresentInterval::Immediate;
            break;
        case VSYNC_ON:
            p.presentationInterval = PresentInterval::One;
            break;
        default:
            p.presentationInterval = PresentInterval::Default;
            break;
    }
}

bool IsDeviceAcceptable(const Platform::Caps& caps, std::uint32_t adapterFormat,
                        std::uint32_t backBufferFormat, bool windowed, FormatQuery query) {
    (void)windowed;
    const std::int32_t adapter = static_cast<std::int32_t>(caps.adapterOrdinal);
    if (!query(adapter, caps.deviceType, adapterFormat, kUsagePostPixelShaderBlending,
               kResourceTexture, backBufferFormat)) {
        return false;
    }
    if (!query(adapter, caps.deviceType, adapterFormat, kUsageRenderTarget, kResourceTexture,
               Platform::Format::A8R8G8B8)) {
        return false;
    }
    return caps.pixelShaderVersion >= kMinimumPixelShader;
}

bool ModifyDeviceSettings(sDeviceSettings& settings, const Platform::Caps& caps) {
    if ((caps.devCaps & Platform::DevCaps::HwTransformAndLight) == 0 ||
        caps.vertexShaderVersion < kMinimumVertexShader) {
        settings.behaviourFlags = kBehaviourSoftwareVertexProcessing;
    }
    return true;
}

bool DeviceFormatSupported(std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t usage,
                           std::uint32_t resourceType, std::uint32_t format) {
    using Platform::Format::A8R8G8B8;
    using Platform::Format::X8R8G8B8;
    const bool known = (usage & ~(kUsageRenderTarget | kUsagePostPixelShaderBlending)) == 0;
    return known && resourceType == kResourceTexture && (format == A8R8G8B8 || format == X8R8G8B8);
}

KResult AcceptDevice(const Platform::Caps& caps, sDeviceSettings& settings, std::string& reason) {
    if (!IsDeviceAcceptable(caps, settings.adapterFormat,
                            settings.presentParameters.backBufferFormat,
                            settings.presentParameters.windowed != 0, DeviceFormatSupported)) {
        reason = "The graphics device was refused: it needs pixel shaders 2.0, blending onto its "
                 "back buffer and 32-bit render-target textures.";
        return E_FAIL;
    }
    ModifyDeviceSettings(settings, caps);
    return S_OK;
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

KResult CreateOfflineWindow(std::int32_t width, std::int32_t height, bool reference,
                            sRenderWindow& out) {
    sDisplaySettings settings = g_displaySettings;
    settings.width = width;
    settings.height = height;
    settings.windowed = 1;
    settings.referenceDevice = reference ? 1 : 0;
    FillDeviceSettings(settings, nullptr, out.deviceSettings);
    const KResult created = Platform::CreateHeadlessDevice(
        out.deviceSettings.deviceType, out.deviceSettings.presentParameters, out.device);
    if (Failed(created) || !out.device) {
        Report("CreateOfflineWindow", "The offscreen graphics device could not be created.", false);
        return Failed(created) ? created : E_FAIL;
    }
    Platform::Caps caps{};
    out.device->GetDeviceCaps(caps);
    std::string reason;
    if (Failed(AcceptDevice(caps, out.deviceSettings, reason))) {
        Report("CreateOfflineWindow", reason, false);
        out.device.reset();
        return Platform::DeviceResult::NotAvailable;
    }
    // The run has no window; the device stands for it where a window handle is asked for.
    g_renderWindowHandle = out.device.get();
    return MakeWindowObject(out);
}

/*
 * Turns display settings into device settings, judges whether a device's capabilities are
 * sufficient, and builds an offscreen device with its window object. CreateOfflineWindow runs the
 * whole path: it fills the settings, creates the device, has AcceptDevice check it and adjust the
 * settings, and wraps the device last. The result gathers in one sRenderWindow, whose device must
 * exist before MakeWindowObject is called. Pointer mapping stands apart and uses only the size
 * stored in the window object.
 */
#include "Application/CKRenderWindow.h"

#include "Application/CKMainLoop.h"
#include "Engine/CKD3DWindow.h"
#include "Generic/CKLogFile.h"
#include "Generic/CKWString.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/DeviceFactory.h"
#include "Platform/GL/PresentArea.h"

#include <cstdio>
#include <new>

namespace {

// The high word marks the shader kind and the low word holds major and minor version, so versions
// of one kind compare as plain integers: 0xFFFF0300 passes, 0xFFFF0104 does not.
constexpr std::uint32_t kMinimumPixelShader = 0xFFFF0200u;
constexpr std::uint32_t kMinimumVertexShader = 0xFFFE0200u;

// An offscreen run may have nobody watching a screen: standard error and the log.
void ReportOffline(const char* function, const std::string& text) {
    std::fprintf(stderr, "kvt: %s\n", text.c_str());
    // The file and line logged are those of this helper, so the function name passed in is what
    // identifies the caller.
    LogError(CKWString::FromUtf8(function).c_str(), CKWString::FromUtf8(text).c_str(), __FILE__,
             __LINE__);
}

} // namespace

// Rewrites x and y in place. The fit is worked out anew on each call from the client size given,
// so a resized window leaves no stale scale behind.
void ClientPointToBackBuffer(const CKD3DWindow& windowObject, std::int32_t clientWidth,
                             std::int32_t clientHeight, std::int32_t& x, std::int32_t& y) {
    const std::int32_t bufferWidth = windowObject.m_width;
    const std::int32_t bufferHeight = windowObject.m_height;
    Platform::WindowToBackBuffer(
        Platform::FitBackBuffer(clientWidth, clientHeight, bufferWidth, bufferHeight), bufferWidth,
        bufferHeight, x, y);
}

// Needs out.device to be set already. The allocation does not throw; running out of memory comes
// back as E_FAIL.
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

void FillDeviceSettings(const sDisplaySettings& settings, void* deviceWindow,
                        sDeviceSettings& out) {
    using namespace Platform;
    // Starts from defaults, so nothing from an earlier use of the same object survives.
    out = sDeviceSettings();
    out.adapter = settings.adapter;
    out.deviceType = settings.referenceDevice ? DeviceType::Reference : DeviceType::Hardware;
    out.adapterFormat = Format::X8R8G8B8;
    // Asks for the most capable mode first; ModifyDeviceSettings lowers it once the capabilities
    // are known.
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
    // Direct3D's rule for windowed mode is a refresh rate of zero, so the configured rate counts
    // only in full screen.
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

// Requires blending onto the back-buffer format, A8R8G8B8 render-target textures and the minimum
// pixel shader. A weak vertex shader is no ground for refusal here, since ModifyDeviceSettings can
// move that work to software. The query is passed in, so the caller decides who answers for the
// formats.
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
        // Assigned rather than added, because a pure device cannot be combined with software
        // vertex processing. A vertex shader version of 0xFFFE0101 ends up here even with hardware
        // transform.
        settings.behaviourFlags = kBehaviourSoftwareVertexProcessing;
    }
    return true;
}

bool DeviceFormatSupported(std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t usage,
                           std::uint32_t resourceType, std::uint32_t format) {
    using Platform::Format::A8R8G8B8;
    using Platform::Format::X8R8G8B8;
    // A usage bit outside these two makes the answer false, whatever the format; a usage of zero
    // passes.
    const bool known = (usage & ~(kUsageRenderTarget | kUsagePostPixelShaderBlending)) == 0;
    return known && resourceType == kResourceTexture && (format == A8R8G8B8 || format == X8R8G8B8);
}

// On refusal only reason is written and the settings stay as they were; on success reason is left
// alone.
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

KResult CreateOfflineWindow(std::int32_t width, std::int32_t height, bool reference,
                            sRenderWindow& out) {
    // Works on a copy, so the size and the windowed mode forced here do not leak into the global
    // settings.
    sDisplaySettings settings = g_displaySettings;
    settings.width = width;
    settings.height = height;
    settings.windowed = 1;
    settings.referenceDevice = reference ? 1 : 0;
    FillDeviceSettings(settings, nullptr, out.deviceSettings);
    const KResult created = Platform::CreateHeadlessDevice(
        out.deviceSettings.deviceType, out.deviceSettings.presentParameters, out.device);
    // A success code without a device also counts as failure and is turned into E_FAIL, so callers
    // need to test only the result.
    if (Failed(created) || !out.device) {
        ReportOffline("CreateOfflineWindow", "The offscreen graphics device could not be created.");
        return Failed(created) ? created : E_FAIL;
    }
    Platform::Caps caps{};
    out.device->GetDeviceCaps(caps);
    std::string reason;
    if (Failed(AcceptDevice(caps, out.deviceSettings, reason))) {
        ReportOffline("CreateOfflineWindow", reason);
        // Released so that a refused device is not left in out for the caller to use.
        out.device.reset();
        return Platform::DeviceResult::NotAvailable;
    }
    // The run has no window; the device stands for it where a window handle is asked for.
    g_renderWindowHandle = out.device.get();
    return MakeWindowObject(out);
}

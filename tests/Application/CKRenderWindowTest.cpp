/*
 * Checks how a display settings record becomes device settings and which devices are accepted.
 * FillDeviceSettings writes the request, ModifyDeviceSettings then adapts its vertex processing
 * flags to the device's caps, and IsDeviceAcceptable judges caps together with a format query
 * passed in as a function. The small query functions here grant or refuse by usage alone, so a
 * test can spoil one condition at a time.
 */
#include "Application/CKRenderWindow.h"
#include "Platform/GL/DeviceConstants.h"

#include <gtest/gtest.h>

namespace {

using namespace Platform;

// Caps that pass the checks, with the fields not named here zeroed. Tests change a single field or
// two of a copy, so a refusal can be put down to that change.
Caps GoodCaps() {
    Caps caps{};
    caps.deviceType = DeviceType::Hardware;
    caps.devCaps = DevCaps::HwTransformAndLight | DevCaps::PureDevice;
    caps.pixelShaderVersion = PixelShaderVersion(3, 0);
    caps.vertexShaderVersion = VertexShaderVersion(3, 0);
    return caps;
}

// Takes its arguments in the order of DeviceFormatSupported: adapter, device type, adapter format,
// usage, resource type, format.
bool Everything(std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                std::uint32_t) {
    return true;
}
// Refuses a single usage and grants the rest, so a refusal by the caller proves that it asked
// about blending.
bool NoBlending(std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t usage, std::uint32_t,
                std::uint32_t) {
    return usage != kUsagePostPixelShaderBlending;
}
bool NoRenderTargets(std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t usage, std::uint32_t,
                     std::uint32_t) {
    return usage != kUsageRenderTarget;
}

TEST(CKRenderWindowTest, PixelShadersBelowTwoAreNeverAccepted) {
    Caps caps = GoodCaps();
    // 1.4 and 2.0 lie on either side of the limit, and the query grants everything, so the version
    // alone decides these two results. The later refusals keep 2.0 and come from the query.
    caps.pixelShaderVersion = PixelShaderVersion(1, 4);
    EXPECT_FALSE(IsDeviceAcceptable(caps, Format::X8R8G8B8, Format::A8R8G8B8, true, Everything));
    caps.pixelShaderVersion = PixelShaderVersion(2, 0);
    EXPECT_TRUE(IsDeviceAcceptable(caps, Format::X8R8G8B8, Format::A8R8G8B8, true, Everything));
    EXPECT_FALSE(IsDeviceAcceptable(caps, Format::X8R8G8B8, Format::A8R8G8B8, true, NoBlending));
    EXPECT_FALSE(
        IsDeviceAcceptable(caps, Format::X8R8G8B8, Format::A8R8G8B8, true, NoRenderTargets));
}

TEST(CKRenderWindowTest, WithoutHardwareTransformTheVerticesAreProcessedInSoftware) {
    struct Case {
        std::uint32_t devCaps;
        std::uint32_t vertexShader;
        std::uint32_t flags;
    };
    // Hardware processing needs both hardware transform and vertex shaders 2.0. The second case
    // lacks only the transform, the third only the shader version, and both fall back to software.
    const Case cases[] = {
        {DevCaps::HwTransformAndLight, VertexShaderVersion(2, 0),
         kBehaviourHardwareVertexProcessing | kBehaviourPureDevice},
        {0, VertexShaderVersion(3, 0), kBehaviourSoftwareVertexProcessing},
        {DevCaps::HwTransformAndLight, VertexShaderVersion(1, 1),
         kBehaviourSoftwareVertexProcessing},
    };
    for (const Case& c : cases) {
        // Built anew for each case because ModifyDeviceSettings changes the flags in place.
        sDeviceSettings settings;
        FillDeviceSettings(sDisplaySettings{}, nullptr, settings);
        EXPECT_EQ(settings.behaviourFlags, 0x50u);
        Caps caps = GoodCaps();
        caps.devCaps = c.devCaps;
        caps.vertexShaderVersion = c.vertexShader;
        // True in the software cases too: a weaker device gets other flags and isn't turned down.
        EXPECT_TRUE(ModifyDeviceSettings(settings, caps));
        EXPECT_EQ(settings.behaviourFlags, c.flags);
    }
}

TEST(CKRenderWindowTest, TheSettingsRecordBecomesTheDeviceSettings) {
    sDisplaySettings windowed;
    windowed.width = 800;
    windowed.height = 600;
    windowed.refreshRate = 85;
    windowed.windowed = 1;
    windowed.verticalSync = VSYNC_DEFAULT;
    sDeviceSettings s;
    // Any address will do as a window here, since it is only compared with the one stored.
    int window = 0;
    FillDeviceSettings(windowed, &window, s);
    EXPECT_EQ(s.deviceType, DeviceType::Hardware);
    EXPECT_EQ(s.adapterFormat, Format::X8R8G8B8);
    const PresentParameters& p = s.presentParameters;
    EXPECT_EQ(p.backBufferWidth, 800u);
    EXPECT_EQ(p.backBufferHeight, 600u);
    EXPECT_EQ(p.backBufferFormat, Format::A8R8G8B8);
    EXPECT_EQ(p.backBufferCount, 2u);
    EXPECT_EQ(p.swapEffect, SwapEffect::Discard);
    EXPECT_EQ(p.deviceWindow, &window);
    EXPECT_EQ(p.windowed, 1);
    EXPECT_EQ(p.enableAutoDepthStencil, 1);
    EXPECT_EQ(p.autoDepthStencilFormat, Format::D24X8);
    // The record asks for 85 Hz, but a window runs at the desktop's rate, so the request is
    // dropped. The full-screen record below gets its 60.
    EXPECT_EQ(p.fullScreenRefreshRateInHz, 0u);
    EXPECT_EQ(p.presentationInterval, PresentInterval::Default);

    sDisplaySettings full;
    full.width = 1280;
    full.height = 1024;
    full.refreshRate = 60;
    full.windowed = 0;
    full.verticalSync = VSYNC_OFF;
    full.referenceDevice = 1;
    // Writes into the same s as before, so the device type, rate and interval left by the windowed
    // record must all be replaced.
    FillDeviceSettings(full, nullptr, s);
    EXPECT_EQ(s.deviceType, DeviceType::Reference);
    EXPECT_EQ(s.presentParameters.fullScreenRefreshRateInHz, 60u);
    EXPECT_EQ(s.presentParameters.presentationInterval, PresentInterval::Immediate);
    full.verticalSync = VSYNC_ON;
    FillDeviceSettings(full, nullptr, s);
    EXPECT_EQ(s.presentParameters.presentationInterval, PresentInterval::One);
}

TEST(CKRenderWindowTest, OurDeviceIsAcceptedOnTheFormatsAskedFor) {
    EXPECT_TRUE(DeviceFormatSupported(0, DeviceType::Hardware, Format::X8R8G8B8,
                                      kUsagePostPixelShaderBlending, kResourceTexture,
                                      Format::A8R8G8B8));
    // D24X8 is a depth format and can't serve as a colour render target.
    EXPECT_FALSE(DeviceFormatSupported(0, DeviceType::Hardware, Format::X8R8G8B8,
                                       kUsageRenderTarget, kResourceTexture, Format::D24X8));
    sDeviceSettings settings;
    FillDeviceSettings(sDisplaySettings{}, nullptr, settings);
    std::string reason;
    EXPECT_EQ(AcceptDevice(GoodCaps(), settings, reason), S_OK);
    Caps old = GoodCaps();
    old.pixelShaderVersion = PixelShaderVersion(1, 1);
    EXPECT_EQ(AcceptDevice(old, settings, reason), E_FAIL);
    // A refusal has to come with a text saying why; nothing is asked of the text after a success.
    EXPECT_FALSE(reason.empty());
}

} // namespace

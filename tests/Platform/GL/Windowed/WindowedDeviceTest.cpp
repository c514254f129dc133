// The device on an SDL window: drawing and presenting, and real device loss of a full-screen
// window that is hidden (minimised) and shown again.
#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>

#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceFactory.h"
#include "Platform/GL/Image.h"

namespace kvt::test {
namespace {

using namespace Platform;

// Runs the device against a real SDL window and checks the results through return codes and pixels
// read back from the render target. The fixture creates the window before each test and Parameters
// supplies one back buffer setup, windowed or full screen; each test then creates the devices it
// needs. The loss tests hide and show the window and follow the status the device reports. The
// remaining tests cover two devices living side by side and the choice of the reference device.
struct Vertex {
    float x, y, z, rhw;
    std::uint32_t color;
};

class WindowedDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // Must run after SDL_Init and before SDL_CreateWindow: SDL fixes a window's GL attributes
        // when it is created, so anything prepared for the window has to be in place by then.
        PrepareDeviceWindow(DeviceType::Hardware);
        m_window =
            SDL_CreateWindow("kvt test", 0, 0, 96, 64, static_cast<Uint32>(GetDeviceWindowFlags()));
        ASSERT_NE(m_window, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        // The device goes first because it was created on the window. Left to the member's own
        // destructor, it would be released only after TearDown had destroyed the window.
        m_device.reset();
        // TearDown also runs when an assertion in SetUp fails, and then there may be no window.
        if (m_window != nullptr) {
            SDL_DestroyWindow(m_window);
        }
        // SDL stays initialised for the process: quitting would unload the GL driver, and what
        // it keeps could no longer be told apart from leaks of our own.
    }
    // Value-initialising the structure leaves the fields not named here at zero. Passing false
    // asks for full screen, the only mode in which these tests expect hiding the window to lose
    // the device.
    static PresentParameters Parameters(bool windowed) {
        PresentParameters p{};
        p.backBufferWidth = 48;
        p.backBufferHeight = 32;
        p.backBufferFormat = Format::A8R8G8B8;
        p.backBufferCount = 2;
        p.swapEffect = SwapEffect::Discard;
        p.windowed = windowed ? 1 : 0;
        p.enableAutoDepthStencil = 1;
        p.autoDepthStencilFormat = Format::D24X8;
        p.presentationInterval = PresentInterval::Immediate;
        return p;
    }
    SDL_Window* m_window = nullptr;
    std::unique_ptr<Device> m_device;
};

TEST_F(WindowedDeviceTest, DrawsAndPresentsIntoTheWindow) {
    ASSERT_EQ(CreateWindowedDevice(m_window, DeviceType::Hardware, Parameters(true), m_device),
              S_OK);
    EXPECT_EQ(
        m_device->Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0xFF102030u, 1.0f, 0),
        S_OK);
    EXPECT_EQ(m_device->BeginScene(), S_OK);
    m_device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
    m_device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    // With the half-pixel shift the quad covers pixels 0 to 23 across and 0 to 15 down, the top
    // left quarter of the 48 x 32 target. Pixel (3, 3) is inside it and (30, 20) still shows the
    // clear colour.
    const Vertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFF00u},
                            {23.5f, -0.5f, 0, 1, 0xFFFFFF00u},
                            {-0.5f, 15.5f, 0, 1, 0xFFFFFF00u},
                            {23.5f, 15.5f, 0, 1, 0xFFFFFF00u}};
    // The code has to match Vertex: a position already in screen space with rhw, then a colour.
    m_device->SetFVF(0x044);
    EXPECT_EQ(m_device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(Vertex)),
              S_OK);
    EXPECT_EQ(m_device->EndScene(), S_OK);
    Image image;
    // Read before Present, because with the Discard swap effect the back buffer's contents are not
    // kept after presenting.
    ASSERT_EQ(m_device->ReadRenderTarget(nullptr, image), S_OK);
    // The back buffer's 48, not the window's 96: the two sizes are independent.
    EXPECT_EQ(image.GetWidth(), 48u);
    EXPECT_EQ(image.GetPixel(3, 3), 0xFFFFFF00u);
    EXPECT_EQ(image.GetPixel(30, 20), 0xFF102030u);
    EXPECT_EQ(m_device->Present(), S_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), S_OK);
}

TEST_F(WindowedDeviceTest, FullScreenWindowThatIsHiddenIsLostUntilReset) {
    ASSERT_EQ(CreateWindowedDevice(m_window, DeviceType::Hardware, Parameters(false), m_device),
              S_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), S_OK);
    SDL_HideWindow(m_window);
    // The test pumps no SDL events itself, so the loss has to show at the very next call.
    EXPECT_EQ(m_device->TestCooperativeLevel(), DeviceResult::Lost);
    EXPECT_EQ(m_device->Present(), DeviceResult::Lost);
    PresentParameters parameters = Parameters(false);
    // Reset cannot help while the window is hidden. Showing it moves the status from Lost to
    // NotReset, and only a Reset after that brings back S_OK; showing alone is not enough.
    EXPECT_EQ(m_device->Reset(parameters), DeviceResult::Lost);
    SDL_ShowWindow(m_window);
    EXPECT_EQ(m_device->TestCooperativeLevel(), DeviceResult::NotReset);
    EXPECT_EQ(m_device->Reset(parameters), S_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), S_OK);
    EXPECT_EQ(m_device->Present(), S_OK);
}

TEST_F(WindowedDeviceTest, WindowedDeviceIsNotLostByHiding) {
    ASSERT_EQ(CreateWindowedDevice(m_window, DeviceType::Hardware, Parameters(true), m_device),
              S_OK);
    SDL_HideWindow(m_window);
    EXPECT_EQ(m_device->TestCooperativeLevel(), S_OK);
    // m_device still holds the first device here; only the returned code for a null window is
    // checked.
    EXPECT_EQ(CreateWindowedDevice(nullptr, DeviceType::Hardware, Parameters(true), m_device),
              E_POINTER);
}

TEST_F(WindowedDeviceTest, TwoDevicesInOneProcessKeepTheirOwnContexts) {
    ASSERT_EQ(CreateWindowedDevice(m_window, DeviceType::Hardware, Parameters(true), m_device),
              S_OK);
    std::unique_ptr<Device> headless;
    ASSERT_EQ(CreateHeadlessDevice(DeviceType::Hardware, Parameters(true), headless), S_OK);
    // Both targets are cleared before either is read. GL calls go to whichever context is current,
    // so a device that did not select its own would leave both colours in one target. The second
    // round starts with the headless device used last, which tests the switch back.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(m_device->Clear(0, nullptr, ClearFlag::Target, 0xFF00FF00u, 1.0f, 0), S_OK);
        EXPECT_EQ(headless->Clear(0, nullptr, ClearFlag::Target, 0xFFFF0000u, 1.0f, 0), S_OK);
        Image windowed;
        Image offscreen;
        ASSERT_EQ(m_device->ReadRenderTarget(nullptr, windowed), S_OK);
        ASSERT_EQ(headless->ReadRenderTarget(nullptr, offscreen), S_OK);
        EXPECT_EQ(windowed.GetPixel(5, 5), 0xFF00FF00u);
        EXPECT_EQ(offscreen.GetPixel(5, 5), 0xFFFF0000u);
    }
    // Destroying one device must leave the other usable, even though the headless one was the last
    // in use.
    headless.reset();
    EXPECT_EQ(m_device->Clear(0, nullptr, ClearFlag::Target, 0xFF0000FFu, 1.0f, 0), S_OK);
    EXPECT_EQ(m_device->Present(), S_OK);
}

TEST_F(WindowedDeviceTest, ReferenceDeviceSelectsTheSoftwareRasteriser) {
    std::unique_ptr<Device> reference;
    ASSERT_EQ(CreateHeadlessDevice(DeviceType::Reference, Parameters(true), reference), S_OK);
    // Mesa takes these variables from the process environment, so they are checked after the
    // reference device has been created.
    ASSERT_NE(std::getenv("LIBGL_ALWAYS_SOFTWARE"), nullptr);
    EXPECT_STREQ(std::getenv("LIBGL_ALWAYS_SOFTWARE"), "1");
    EXPECT_STREQ(std::getenv("GALLIUM_DRIVER"), "llvmpipe");
    Caps caps{};
    ASSERT_EQ(reference->GetDeviceCaps(caps), S_OK);
    EXPECT_EQ(caps.deviceType, DeviceType::Reference);
    EXPECT_GE(caps.pixelShaderVersion, PixelShaderVersion(2, 0));
    EXPECT_NE(caps.devCaps & DevCaps::HwTransformAndLight, 0u);
    // Three targets are what the scene needs for colour, normal and position at once.
    EXPECT_GE(caps.numSimultaneousRTs, 3u);
    EXPECT_EQ(reference->Clear(0, nullptr, ClearFlag::Target, 0xFF808080u, 1.0f, 0), S_OK);
    Image image;
    ASSERT_EQ(reference->ReadRenderTarget(nullptr, image), S_OK);
    EXPECT_EQ(image.GetPixel(1, 1), 0xFF808080u);
}

} // namespace
} // namespace kvt::test

// The device on an SDL window: drawing and presenting, what the window shows, and real device
// loss of a full-screen window that is hidden (minimised) and shown again.
#include <SDL.h>
#include <cstdlib>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceFactory.h"
#include "Platform/GL/DeviceImpl.h"
#include "Platform/GL/Image.h"
#include "Platform/GL/Texture.h"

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

struct ClipVertex {
    float x, y, z;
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

// A frame that leans on every way rows and windings could come out upside down in the window:
// a cleared band, a viewport off the corner, triangles culled by their winding, blending.
enum class Extra { None, DepthTest, DepthInTarget, DestAlphaBlend, ReadMidFrame };

struct TexturedVertex {
    float x, y, z, rhw;
    float u, v;
};

// A pre-transformed rectangle of one colour at depth z.
void DrawRect(Device& device, float x0, float y0, float x1, float y1, float z,
              std::uint32_t color) {
    const Vertex quad[4] = {
        {x0, y0, z, 1, color}, {x1, y0, z, 1, color}, {x0, y1, z, 1, color}, {x1, y1, z, 1, color}};
    device.SetFVF(0x044);
    device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(Vertex));
}

// Depth-tested quads drawn into a target of its own with the back buffer's depth, as the
// production's scene is, then that target drawn over the back buffer.
void DrawDepthTestedTarget(Device& device) {
    std::shared_ptr<Texture> texture;
    std::shared_ptr<Surface> level;
    std::shared_ptr<Surface> back;
    ASSERT_EQ(device.CreateTexture(48, 32, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default,
                                   texture),
              S_OK);
    ASSERT_EQ(texture->GetSurfaceLevel(0, level), S_OK);
    ASSERT_EQ(device.GetRenderTarget(0, back), S_OK);
    // Depth nearer still in ten bands of two rows at the top, more clears at once than are kept
    // back for later: the first are made at once, the rest when the depth is next attached.
    Rect bands[10];
    for (int i = 0; i < 10; ++i) {
        bands[i] = Rect{0, 2 * i, 48, 2 * i + 2};
    }
    device.Clear(10, bands, ClearFlag::ZBuffer, 0, 0.2f, 0);
    device.SetRenderTarget(0, level);
    device.Clear(0, nullptr, ClearFlag::Target, 0xFF000000u, 1.0f, 0);
    device.SetRenderState(RenderState::AlphaBlendEnable, 0);
    device.SetRenderState(RenderState::ZEnable, 1);
    device.SetRenderState(RenderState::ZWriteEnable, 1);
    DrawRect(device, 2.5f, 2.5f, 30.5f, 22.5f, 0.3f, 0xFF00FF00u);   // only below the bands
    DrawRect(device, 10.5f, 10.5f, 45.5f, 29.5f, 0.6f, 0xFFFF0000u); // behind the cleared depth
    device.SetRenderState(RenderState::ZEnable, 0);
    device.SetRenderTarget(0, back);
    device.SetTexture(0, texture);
    device.SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    device.SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Texture);
    const TexturedVertex quad[4] = {{23.5f, 11.5f, 0, 1, 0, 0},
                                    {47.5f, 11.5f, 0, 1, 1, 0},
                                    {23.5f, 31.5f, 0, 1, 0, 1},
                                    {47.5f, 31.5f, 0, 1, 1, 1}};
    device.SetFVF(0x104);
    device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(TexturedVertex));
    device.SetTexture(0, nullptr);
    device.SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
    device.SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Diffuse);
}

void DrawFrame(Device& device, Extra extra) {
    device.SetRenderState(RenderState::ZEnable, 0);
    // Depth cleared nearer than the far plane: what lies behind 0.5 shows only if it was not.
    device.Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0xFF204060u, 0.5f, 0);
    const Rect band{5, 3, 29, 11};
    device.Clear(1, &band, ClearFlag::Target, 0xFFC08000u, 1.0f, 0);
    device.SetRenderState(RenderState::Lighting, 0);
    device.SetRenderState(RenderState::CullMode, Cull::CounterClockwise);
    device.SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
    device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device.SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Diffuse);
    device.SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    device.SetViewport(Viewport{20, 6, 24, 20, 0.0f, 1.0f});
    // Clockwise on screen (drawn), then the same counter-clockwise (culled) beside it.
    const ClipVertex triangles[6] = {
        {-0.9f, 0.9f, 0.5f, 0xFF00FF00u},  {0.1f, 0.9f, 0.5f, 0xFF00FF00u},
        {-0.9f, -0.7f, 0.5f, 0xFF00FF00u}, {0.2f, 0.9f, 0.5f, 0xFFFF0000u},
        {0.2f, -0.7f, 0.5f, 0xFFFF0000u},  {0.9f, 0.9f, 0.5f, 0xFFFF0000u}};
    device.SetFVF(0x042);
    device.DrawPrimitiveUP(PrimitiveType::TriangleList, 2, triangles, sizeof(ClipVertex));
    device.SetViewport(Viewport{0, 0, 48, 32, 0.0f, 1.0f});
    device.SetRenderState(RenderState::CullMode, Cull::None);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    device.SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    DrawRect(device, 1.5f, 17.5f, 17.5f, 30.5f, 0.0f, 0x80FFFFFFu);
    Image unused;
    switch (extra) {
        case Extra::None:
            break;
        case Extra::DepthTest:
            device.SetRenderState(RenderState::ZEnable, 1);
            device.SetRenderState(RenderState::ZWriteEnable, 1);
            DrawRect(device, 8.5f, 0.5f, 40.5f, 24.5f, 0.3f, 0xFF0000FFu);
            DrawRect(device, 0.5f, 8.5f, 47.5f, 14.5f, 0.4f,
                     0xFFFFFF00u); // behind: only outside the first
            DrawRect(device, 0.5f, 26.5f, 47.5f, 29.5f, 0.6f,
                     0xFFFF00FFu); // behind the cleared depth
            break;
        case Extra::DepthInTarget:
            DrawDepthTestedTarget(device);
            break;
        case Extra::DestAlphaBlend:
            device.SetRenderState(RenderState::SrcBlend, Blend::DestAlpha);
            device.SetRenderState(RenderState::DestBlend, Blend::Zero);
            DrawRect(device, 30.5f, 20.5f, 46.5f, 31.5f, 0.0f, 0xFFFFFFFFu);
            break;
        case Extra::ReadMidFrame:
            device.ReadRenderTarget(nullptr, unused);
            DrawRect(device, 30.5f, 20.5f, 46.5f, 31.5f, 0.0f, 0xC000FFFFu);
            break;
    }
    device.SetRenderState(RenderState::AlphaBlendEnable, 0);
}

// How many pixels of what the window holds after Present differ from the frame a target holds.
// Alpha is left out: the window need not keep any.
int WindowPixelsThatDiffer(const Image& frame) {
    const std::uint32_t width = frame.GetWidth();
    const std::uint32_t height = frame.GetHeight();
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    // The device keeps track of what it bound: the read leaves the binding as it found it.
    GLint bound = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(bound));
    int differ = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // The window's rows run from the bottom.
            const std::uint8_t* p = &rgba[((height - 1 - y) * width + x) * 4];
            const std::uint32_t shown = static_cast<std::uint32_t>(p[0]) << 16 |
                                        static_cast<std::uint32_t>(p[1]) << 8 | p[2];
            differ += shown != (frame.GetPixel(x, y) & 0xFFFFFFu) ? 1 : 0;
        }
    }
    return differ;
}

TEST_F(WindowedDeviceTest, AWindowOfTheBackBuffersSizeShowsTheFrameAsATargetHoldsIt) {
    SDL_DestroyWindow(m_window);
    m_window = SDL_CreateWindow("kvt test", 0, 0, 48, 32, GetDeviceWindowFlags());
    ASSERT_NE(m_window, nullptr) << SDL_GetError();
    std::unique_ptr<Device> headless;
    ASSERT_EQ(CreateHeadlessDevice(DeviceType::Hardware, Parameters(true), headless), S_OK);
    ASSERT_EQ(CreateWindowedDevice(m_window, DeviceType::Hardware, Parameters(true), m_device),
              S_OK);
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    GLint alphaBits = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_BACK_LEFT,
                                          GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(bound));
    const bool windowKeepsAlpha = alphaBits == 8;
    // Without clip control (the WebGL 2 profile) the back buffer never lives in the window:
    // every frame is drawn offscreen and copied once, flipped, at Present.
    const bool alwaysCopied = m_device->GetImpl().Profile().IsWebGl2();
    struct Case {
        Extra extra;
        const char* name;
    };
    // Each frame twice: the second shows the frames after one that had to leave the window.
    for (const Case c : {Case{Extra::None, "plain"}, Case{Extra::DepthInTarget, "depth in target"},
                         Case{Extra::DestAlphaBlend, "dest alpha"},
                         Case{Extra::ReadMidFrame, "read"}, Case{Extra::DepthTest, "depth"}}) {
        PresentParameters parameters = Parameters(true);
        ASSERT_EQ(m_device->Reset(parameters), S_OK);
        for (int frame = 0; frame < 2; ++frame) {
            DrawFrame(*headless, c.extra);
            Image reference;
            ASSERT_EQ(headless->ReadRenderTarget(nullptr, reference), S_OK);
            m_device->ResetStatistics();
            DrawFrame(*m_device, c.extra);
            ASSERT_EQ(m_device->Present(), S_OK);
            const DeviceStatistics statistics = m_device->GetStatistics();
            EXPECT_EQ(WindowPixelsThatDiffer(reference), 0) << c.name << ", frame " << frame;
            // A frame that has to leave the window copies its pixels out and then at Present;
            // the frames after it are drawn in the back buffer's own storage and copied once.
            if (alwaysCopied) {
                EXPECT_EQ(statistics.backBufferCopies, 1u) << c.name << ", frame " << frame;
            } else if (c.extra == Extra::None || c.extra == Extra::DepthInTarget) {
                EXPECT_EQ(statistics.backBufferCopies, 0u) << "drawn into the window itself";
            } else if (c.extra != Extra::DestAlphaBlend || !windowKeepsAlpha) {
                EXPECT_EQ(statistics.backBufferCopies, frame == 0 ? 2u : 1u)
                    << c.name << ", frame " << frame;
            }
        }
    }
    // A frame in a window of another size is scaled into it as before, and once the window has
    // the back buffer's size again the frames are drawn into it again. Where the back buffer lives
    // is chosen at the Present before a frame.
    PresentParameters parameters = Parameters(true);
    ASSERT_EQ(m_device->Reset(parameters), S_OK);
    SDL_SetWindowSize(m_window, 96, 64);
    ASSERT_EQ(m_device->Present(), S_OK);
    for (const auto& [width, copies] : {std::pair{96, 1u}, std::pair{48, 1u}, std::pair{48, 0u}}) {
        m_device->ResetStatistics();
        DrawFrame(*m_device, Extra::None);
        SDL_SetWindowSize(m_window, width, width * 2 / 3);
        ASSERT_EQ(m_device->Present(), S_OK);
        EXPECT_EQ(m_device->GetStatistics().backBufferCopies, alwaysCopied ? 1u : copies)
            << "window " << width;
    }
}

} // namespace
} // namespace kvt::test

/*
 * Builds one headless device on first use and lets the tests draw on it and check the pixels.
 * SetUp resets that device with the parameters it was created with and clears it, so a test starts
 * from the same target whatever ran before. The drawing helpers send pre-transformed quads through
 * the shared device, ReadBack fetches the picture and ColorNear judges single pixels of it.
 */
#include "DeviceFixture.h"

#include <cstdlib>

#include "Platform/GL/DeviceImpl.h"

namespace kvt::test {

using namespace Platform;

PresentParameters TestParameters() {
    PresentParameters parameters{};
    parameters.backBufferWidth = Width;
    parameters.backBufferHeight = Height;
    parameters.backBufferFormat = Format::A8R8G8B8;
    parameters.backBufferCount = 1;
    parameters.swapEffect = SwapEffect::Discard;
    parameters.windowed = 1;
    parameters.enableAutoDepthStencil = 1;
    parameters.autoDepthStencilFormat = Format::D24S8;
    parameters.presentationInterval = PresentInterval::Immediate;
    return parameters;
}

// The static is initialised on the first call, which comes from the fixture's member initialiser,
// so a binary running only plain tests never opens a device. Failure aborts because the returned
// reference has no way to say that there is no device.
Device& SharedDevice() {
    static std::unique_ptr<Device> device = [] {
        std::unique_ptr<Device> created;
        const KResult result =
            CreateHeadlessDevice(DeviceType::Hardware, TestParameters(), created);
        if (Failed(result) || !created) {
            std::fprintf(stderr, "no headless device: 0x%08X\n", static_cast<unsigned>(result));
            std::abort();
        }
        return created;
    }();
    return *device;
}

void DeviceTest::SetUp() {
    PresentParameters parameters = TestParameters();
    ASSERT_EQ(device.Reset(parameters), S_OK);
    // Depth is cleared to 1.0, the far end. A fatal failure in SetUp makes gtest skip the test
    // body.
    ASSERT_EQ(device.Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0x00000000, 1.0f, 0),
              S_OK);
}

bool DeviceTest::IsWebGl2() const {
    return device.GetImpl().Profile().IsWebGl2();
}

void DeviceTest::UseDiffuse() {
    // SelectArg1 outputs its first argument alone, so a bound texture has no effect on the result.
    device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device.SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
    device.SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    device.SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Diffuse);
}

Image DeviceTest::ReadBack(const std::shared_ptr<Surface>& surface) {
    Image image;
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_EQ(device.ReadRenderTarget(surface, image), S_OK);
    return image;
}

void DeviceTest::DrawScreenRect(float x0, float y0, float x1, float y1, std::uint32_t color,
                                float z) {
    // Strip order: corners 0, 1, 2 make the first triangle and 1, 2, 3 the second, so four
    // vertices give the two primitives asked for.
    const PreColored quad[4] = {{x0, y0, z, 1.0f, color},
                                {x1, y0, z, 1.0f, color},
                                {x0, y1, z, 1.0f, color},
                                {x1, y1, z, 1.0f, color}};
    ASSERT_EQ(device.SetFVF(PreColoredFvf), S_OK);
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(PreColored)),
              S_OK);
}

void DeviceTest::DrawTexturedRect(float x0, float y0, float x1, float y1, float u0, float v0,
                                  float u1, float v1) {
    // Binding the texture and setting the stage states is left to the caller.
    const PreTextured quad[4] = {{x0, y0, 0.0f, 1.0f, u0, v0},
                                 {x1, y0, 0.0f, 1.0f, u1, v0},
                                 {x0, y1, 0.0f, 1.0f, u0, v1},
                                 {x1, y1, 0.0f, 1.0f, u1, v1}};
    ASSERT_EQ(device.SetFVF(PreTexturedFvf), S_OK);
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(PreTextured)),
              S_OK);
}

::testing::AssertionResult ColorNear(std::uint32_t actual, Rgba expected, int tolerance) {
    const Rgba a = Split(actual);
    // The limit is inclusive: with a tolerance of 2, 253 matches 255 and 252 does not. The
    // channels are signed ints, so a difference below zero does not wrap.
    if (std::abs(a.r - expected.r) <= tolerance && std::abs(a.g - expected.g) <= tolerance &&
        std::abs(a.b - expected.b) <= tolerance && std::abs(a.a - expected.a) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got (" << a.r << ", " << a.g << ", " << a.b << ", " << a.a << ") expected ("
           << expected.r << ", " << expected.g << ", " << expected.b << ", " << expected.a
           << ") within " << tolerance;
}

} // namespace kvt::test

/*
 * Draws the letterbox over a known background colour and reads the pixels back row by row, then
 * looks at the device states it leaves behind and at drawing after a device loss. A test calls
 * Init once, then Begin, Render and End for a frame; Begin lays down the background and End hands
 * back the image to compare. The bar edges come from integer division of the window height, so one
 * of the heights does not divide by six.
 */
#include "FX/CKFxOverlayLetterbox.h"

#include "tests/FX/OverlayFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace overlay_test;

constexpr std::uint32_t kBackground = 0xFF50A0F0u;

struct sBarCase {
    std::uint32_t height;
    // Rows covered: [0, topEnd) and [bottomStart, height).
    std::uint32_t topEnd;
    std::uint32_t bottomStart;
};

class CKFxOverlayLetterboxTest : public ::testing::TestWithParam<sBarCase> {};

TEST_P(CKFxOverlayLetterboxTest, BlackBarsOverTheTopAndBottomSixth) {
    const sBarCase c = GetParam();
    Frame frame(kWidth, c.height);
    ASSERT_EQ(frame.window->m_height, static_cast<std::int32_t>(c.height));
    CKFxOverlayLetterbox letterbox;
    ASSERT_EQ(letterbox.Init(frame.window.get()), S_OK);
    // Two bars of one quad each: 2 x 4 corners, 2 x 6 indices and 2 x 2 triangles. usedValue
    // agrees with the triangle count, not with the vertices.
    EXPECT_EQ(letterbox.m_vertexBuffer->Segment(0).vertexCount, 8);
    EXPECT_EQ(letterbox.m_vertexBuffer->Segment(0).usedValue, 4);
    EXPECT_EQ(letterbox.m_indexBuffer->Segment(0).indexCount, 12);
    EXPECT_EQ(letterbox.m_indexBuffer->Segment(0).primitiveCount, 4);

    frame.Begin(kBackground);
    EXPECT_EQ(letterbox.Render(frame.window.get()), S_OK);
    const Platform::Image image = frame.End();
    ASSERT_EQ(image.GetHeight(), c.height);
    for (std::uint32_t y = 0; y < c.height; ++y) {
        // For the height 768, rows 127 and 640 are the innermost bar rows, and 128 to 639 must
        // keep the background.
        const bool bar = y < c.topEnd || y >= c.bottomStart;
        const std::uint32_t expected = bar ? 0xFF000000u : kBackground;
        // Both ends and the middle of a 1024-wide row, so a bar that stops a pixel short at either
        // side shows.
        for (std::uint32_t x : {0u, 1u, 511u, 1022u, 1023u}) {
            const std::uint32_t pixel = image.GetPixel(x, y);
            if (pixel != expected) {
                ADD_FAILURE() << "row " << y << " column " << x << ": " << std::hex << pixel;
                // Leaving at the first wrong pixel keeps a misplaced edge from printing a message
                // for each sample in each row.
                return;
            }
        }
    }
    EXPECT_EQ(frame.ReadBackBuffer().GetPixel(512, 10), kBackBufferColor);
}

// 768 / 6 = 128; 766 / 6 = 127, so the bottom bar starts at 5 x 127 = 635.
INSTANTIATE_TEST_SUITE_P(Heights, CKFxOverlayLetterboxTest,
                         ::testing::Values(sBarCase{768, 128, 640}, sBarCase{766, 127, 635}),
                         [](const ::testing::TestParamInfo<sBarCase>& info) {
                             return "Height" + std::to_string(info.param.height);
                         });

TEST(CKFxOverlayLetterboxStatesTest, LeavesItsStatesSetForWhatDrawsNext) {
    Frame frame;
    Platform::Device& device = frame.Device();
    using namespace Platform;
    // These four start out different from what is expected below, so the checks pass only if the
    // letterbox really sets them.
    device.SetRenderState(RenderState::Lighting, 1);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::ZEnable, 1);
    device.SetRenderState(RenderState::CullMode, Cull::Clockwise);
    CKFxOverlayLetterbox letterbox;
    ASSERT_EQ(letterbox.Init(frame.window.get()), S_OK);
    frame.Begin(kBackground);
    EXPECT_EQ(letterbox.Render(frame.window.get()), S_OK);
    frame.End();
    const std::uint32_t expected[][2] = {
        {RenderState::Lighting, 0},           {RenderState::FogEnable, 0},
        {RenderState::RangeFogEnable, 0},     {RenderState::SpecularEnable, 0},
        {RenderState::FillMode, Fill::Solid}, {RenderState::CullMode, Cull::None},
        {RenderState::AlphaBlendEnable, 0},   {RenderState::ZEnable, 0},
        {RenderState::SrcBlend, 3},           {RenderState::DestBlend, 9}};
    for (const auto& e : expected) {
        // No expected value equals this start value, so a query that writes nothing cannot pass by
        // chance.
        std::uint32_t value = 0xFFFFFFFFu;
        device.GetRenderState(e[0], value);
        EXPECT_EQ(value, e[1]) << "render state " << e[0];
    }
    std::uint32_t value = 0;
    device.GetTextureStageState(0, TextureStageState::ColorOp, value);
    EXPECT_EQ(value, TextureOp::SelectArg1);
    device.GetTextureStageState(0, TextureStageState::AlphaArg1, value);
    EXPECT_EQ(value, TextureArg::Diffuse);
}

TEST(CKFxOverlayLetterboxStatesTest, DrawsAgainAfterADeviceReset) {
    // Declared outside the inner scope so that it outlives the first frame and meets a second one
    // with its device buffer already released.
    CKFxOverlayLetterbox letterbox;
    {
        Frame frame;
        ASSERT_EQ(letterbox.Init(frame.window.get()), S_OK);
        EXPECT_EQ(letterbox.OnLostDevice(), S_OK);
        EXPECT_FALSE(letterbox.m_vertexBuffer->m_deviceBuffer);
    }
    Frame frame;
    EXPECT_EQ(letterbox.OnResetDevice(frame.window.get()), S_OK);
    frame.Begin(kBackground);
    EXPECT_EQ(letterbox.Render(frame.window.get()), S_OK);
    const Platform::Image image = frame.End();
    // In a frame 768 rows high the top bar ends before row 128 and the bottom bar starts at 5 x
    // 128 = 640.
    EXPECT_EQ(image.GetPixel(100, 127), 0xFF000000u);
    EXPECT_EQ(image.GetPixel(100, 128), kBackground);
    EXPECT_EQ(image.GetPixel(100, 640), 0xFF000000u);
}

} // namespace

/*
 * Checks a black quad laid over the whole frame. Update turns a level into m_alpha, unless
 * m_fixedAlpha leaves that to the owner, and Render blends black over the scene by the low byte of
 * that value. The tests draw over a known background and compare pixels with the blend worked out
 * by hand.
 */
#include "FX/CKFxOverlayBlack.h"

#include "tests/FX/OverlayFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using namespace overlay_test;

constexpr std::uint32_t kBackground = 0xFFC86432u; // 200, 100, 50

// Black blended over the background by alpha / 255.
std::uint32_t Darkened(int alpha) {
    // Alpha 0 keeps the background and 255 gives black; alpha 100 keeps about 0.61, so red falls
    // from 200 to about 122.
    const float keep = 1.0f - static_cast<float>(alpha) / 255.0f;
    return Rgb(200.0f * keep, 100.0f * keep, 50.0f * keep);
}

Platform::Image Draw(Frame& frame, CKFxOverlayBlack& overlay) {
    frame.Begin(kBackground);
    EXPECT_EQ(overlay.Render(frame.window.get()), S_OK);
    return frame.End();
}

struct sLevelCase {
    float level;
    std::int32_t alpha; // the field after Update
    int drawn;          // what reaches the device: the low byte
};

TEST(CKFxOverlayBlackTest, AlphaFollowsTheLevelAndOnlyItsLowByteDarkens) {
    // Alpha is the level times 500. Level 0.512 gives 256, whose low byte is 0, so nothing
    // darkens; 0.6 gives 300 and draws as 300 - 256 = 44.
    const sLevelCase cases[] = {
        {0.0f, 0, 0}, {0.2f, 100, 100}, {0.5f, 250, 250}, {0.512f, 256, 0}, {0.6f, 300, 44}};
    Frame frame;
    CKFxOverlayBlack overlay;
    ASSERT_EQ(overlay.Init(frame.window.get()), S_OK);
    for (const sLevelCase& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(overlay.Update(frame.window.get(), c.level, nullptr, nullptr, 0, 16, 1), S_OK);
        EXPECT_EQ(overlay.m_alpha, c.alpha);
        const Platform::Image image = Draw(frame, overlay);
        for (std::uint32_t x : {0u, 512u, 1023u}) {
            EXPECT_LE(ColorDistance(image.GetPixel(x, 384), Darkened(c.drawn)), 1)
                << std::hex << image.GetPixel(x, 384);
        }
    }
}

TEST(CKFxOverlayBlackTest, AFixedAlphaIsLeftToTheOwner) {
    Frame frame;
    CKFxOverlayBlack overlay;
    ASSERT_EQ(overlay.Init(frame.window.get()), S_OK);
    overlay.m_fixedAlpha = true;
    overlay.m_alpha = 200;
    // Level 0.2 would otherwise have set the alpha to 100.
    EXPECT_EQ(overlay.Update(frame.window.get(), 0.2f, nullptr, nullptr, 0, 16, 1), S_OK);
    EXPECT_EQ(overlay.m_alpha, 200);
    EXPECT_LE(ColorDistance(Draw(frame, overlay).GetPixel(300, 700), Darkened(200)), 1);
    // Init leaves the alpha alone too.
    ASSERT_EQ(overlay.Init(frame.window.get()), S_OK);
    EXPECT_EQ(overlay.m_alpha, 200);
}

TEST(CKFxOverlayBlackTest, LevelsThatAreNoNumberOrHugeGiveADefinedAlpha) {
    CKFxOverlayBlack overlay;
    // Converting NaN or an oversized float to an integer is undefined in C++, so Update has to
    // settle these cases itself. It needs neither Init nor a window for this.
    overlay.Update(nullptr, std::numeric_limits<float>::quiet_NaN(), nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(overlay.m_alpha, 0);
    overlay.Update(nullptr, 1e30f, nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(overlay.m_alpha, std::numeric_limits<std::int32_t>::max());
    overlay.Update(nullptr, -1e30f, nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(overlay.m_alpha, std::numeric_limits<std::int32_t>::min());
    overlay.Update(nullptr, -0.2f, nullptr, nullptr, 0, 0, 0);
    // An ordinary negative level stays negative; it is not raised to 0.
    EXPECT_EQ(overlay.m_alpha, -100);
}

TEST(CKFxOverlayBlackTest, GeometryAndDeviceReset) {
    CKFxOverlayBlack overlay;
    {
        Frame frame;
        ASSERT_EQ(overlay.Init(frame.window.get()), S_OK);
        const auto* quad =
            reinterpret_cast<const sPreTransformedColoredVertex*>(overlay.m_vertexBuffer->m_data);
        EXPECT_EQ(quad[2].x, 1024.0f);
        EXPECT_EQ(quad[2].y, 768.0f);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(quad[i].color, 0xFF000000u);
        }
        // The device objects are released while the first window still exists.
        EXPECT_EQ(overlay.OnLostDevice(), S_OK);
        EXPECT_FALSE(overlay.m_renderStateBlock.m_stateBlock);
    }
    Frame frame;
    // The overlay moves to another window's device without a second Init.
    EXPECT_EQ(overlay.OnResetDevice(frame.window.get()), S_OK);
    overlay.m_alpha = 255;
    EXPECT_EQ(Draw(frame, overlay).GetPixel(10, 10) | 0xFF000000u, 0xFF000000u);
}

} // namespace

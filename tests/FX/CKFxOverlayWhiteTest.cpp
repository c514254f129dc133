/*
 * Draws a white quad that is added to the background and measures how far each channel rises.
 * Update settles the strength, either leaving the owner's alpha or deriving one from the level
 * passed in, and Render then uses its low byte. That makes Update a required step between changing
 * the inputs and drawing.
 */
#include "FX/CKFxOverlayWhite.h"

#include "tests/FX/OverlayFrame.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace overlay_test;

constexpr std::uint32_t kBackground = 0xFF285078u; // 40, 80, 120

// alpha / 255 of full white added to the background, saturating.
std::uint32_t Brightened(int alpha) {
    const float add = static_cast<float>(alpha);
    return Rgb(40.0f + add, 80.0f + add, 120.0f + add);
}

TEST(CKFxOverlayWhiteTest, AddsWhiteAsStrongAsTheLowByteOfItsAlpha) {
    struct sCase {
        bool fixed;
        std::int32_t alpha; // written by the owner when fixed
        float level;        // followed otherwise
        int added;
    };
    // Both followed levels fit 500 x level: 0.2 gives 100, while 0.6 gives 300, whose low byte is
    // 300 - 256 = 44. The last case wraps in the same way, 320 to 64.
    const sCase cases[] = {{true, 255, 0, 255},   {true, 128, 0, 128},  {true, 0, 0, 0},
                           {false, 0, 0.2f, 100}, {false, 0, 0.6f, 44}, {true, 256 + 64, 0, 64}};
    Frame frame;
    CKFxOverlayWhite overlay;
    ASSERT_EQ(overlay.Init(frame.window.get()), S_OK);
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.added);
        overlay.m_fixedAlpha = c.fixed;
        overlay.m_alpha = c.alpha;
        EXPECT_EQ(overlay.Update(frame.window.get(), c.level, nullptr, nullptr, 0, 16, 1), S_OK);
        frame.Begin(kBackground);
        EXPECT_EQ(overlay.Render(frame.window.get()), S_OK);
        const Platform::Image image = frame.End();
        for (std::uint32_t y : {0u, 384u, 767u}) {
            EXPECT_LE(ColorDistance(image.GetPixel(700, y), Brightened(c.added)), 1)
                << std::hex << image.GetPixel(700, y);
        }
    }
}

TEST(CKFxOverlayWhiteTest, WhiteVerticesBlendedOneOne) {
    Frame frame;
    CKFxOverlayWhite overlay;
    ASSERT_EQ(overlay.Init(frame.window.get()), S_OK);
    const auto* quad =
        reinterpret_cast<const sPreTransformedColoredVertex*>(overlay.m_vertexBuffer->m_data);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quad[i].color, 0xFFFFFFFFu);
    }
    // One and One add source and background unweighted, so the brightness has to be scaled before
    // the blend. After Init the alpha is 0 and the overlay adds nothing yet.
    EXPECT_EQ(overlay.m_renderStateBlock.m_sourceBlend, Platform::Blend::One);
    EXPECT_EQ(overlay.m_renderStateBlock.m_destinationBlend, Platform::Blend::One);
    EXPECT_EQ(overlay.m_alpha, 0);
}

} // namespace

/*
 * Checks how display modes are cleaned up and what is offered when no real display exists.
 * NormaliseModes works in place on a list; the adapters' own lists are held to the same order and
 * limits.
 */
#include "Platform/SDL/Displays.h"

#include <gtest/gtest.h>

namespace {

using Platform::DisplayMode;

TEST(DisplaysTest, ModesAreSortedDeduplicatedAndLimitedToTheRange) {
    std::vector<DisplayMode> modes = {
        {1920, 1080, 60}, {1024, 768, 85}, {640, 480, 60},   {1024, 768, 60},
        {1920, 1080, 60}, {320, 240, 60},  {3840, 2160, 60}, {3200, 2400, 75},
        {1024, 768, 85},  {800, 600, 0},   {640, 400, 70},
    };
    // Eleven modes become six: two duplicates go, as do 320x240, 640x400 (too low only in height)
    // and 3840x2160. A refresh rate of 0 is kept, and equal sizes are ordered by rate.
    Platform::NormaliseModes(modes, {});
    const std::vector<DisplayMode> expected = {
        {640, 480, 60},  {800, 600, 0},    {1024, 768, 60},
        {1024, 768, 85}, {1920, 1080, 60}, {3200, 2400, 75},
    };
    EXPECT_EQ(modes, expected);
}

TEST(DisplaysTest, WithoutARealDisplayOneOffscreenAdapterOffersTheCommonModes) {
    // The tests run on SDL's dummy driver.
    const auto adapters = Platform::EnumerateDisplays();
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters[0].ordinal, 0);
    EXPECT_EQ(adapters[0].description, "Offscreen");
    const auto& modes = adapters[0].modes;
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.front(), (DisplayMode{640, 480, 60}));
    EXPECT_NE(std::find(modes.begin(), modes.end(), DisplayMode{1024, 768, 60}), modes.end());
    // Normalising a copy must change nothing, so the list is already sorted, unique and in range.
    auto normalised = modes;
    Platform::NormaliseModes(normalised, {});
    EXPECT_EQ(normalised, modes);
}

TEST(DisplaysTest, TheHeadlessListKeepsToTheRange) {
    Platform::DisplayModeRange range;
    // The maximum is inclusive: 1024x768 itself stays.
    range.maxWidth = 1024;
    range.maxHeight = 768;
    const auto adapters = Platform::HeadlessDisplays(range);
    ASSERT_EQ(adapters.size(), 1u);
    const std::vector<DisplayMode> expected = {{640, 480, 60}, {800, 600, 60}, {1024, 768, 60}};
    EXPECT_EQ(adapters[0].modes, expected);
}

} // namespace

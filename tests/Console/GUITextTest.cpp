// The tools' scale: whole at the sizes they were drawn for, in half steps above.
#include "Console/GUIText.h"

#include <gtest/gtest.h>

namespace {

TEST(GUIText, TheScaleFollowsTheBackBufferInHalfSteps) {
    const struct {
        std::int32_t height;
        float scale;
    } cases[] = {{0, 1.0f},    {600, 1.0f},  {720, 1.0f},  {768, 1.0f}, {1079, 1.0f},
                 {1080, 1.5f}, {1200, 1.5f}, {1440, 2.0f}, {2160, 3.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(GUIScale(c.height), c.scale) << c.height;
    EXPECT_EQ(GUIFontHeight(13, 1.0f), 13);
    EXPECT_EQ(GUIFontHeight(13, 1.5f), 20);
    EXPECT_EQ(GUIFontHeight(18, 1.5f), 27);
}

} // namespace

// The back buffer scaled into a window of another size, and pointer positions taken back.
#include "Platform/GL/PresentArea.h"

#include <gtest/gtest.h>

namespace {

using Platform::FitBackBuffer;
using Platform::PresentArea;
using Platform::WindowToBackBuffer;

struct FitCase {
    std::int32_t windowWidth, windowHeight, bufferWidth, bufferHeight;
    PresentArea area;
};

TEST(PresentAreaTest, TheBufferFillsTheWindowAsFarAsItsAspectAllows) {
    const FitCase cases[] = {
        {1024, 768, 1024, 768, {0, 0, 1024, 768}},     // the same size
        {1024, 768, 1280, 720, {0, 96, 1024, 576}},    // 16:9 in 4:3: bars above and below
        {1024, 768, 1920, 1080, {0, 96, 1024, 576}},   //
        {1920, 1080, 1024, 768, {240, 0, 1440, 1080}}, // 4:3 in 16:9: bars beside
        {2560, 1440, 1280, 720, {0, 0, 2560, 1440}},   // twice the size
        {641, 480, 640, 480, {0, 0, 640, 480}},        // a pixel to spare is split
        {0, 768, 1280, 720, {0, 0, 0, 0}},             // nothing to fit into
        {1024, 768, 0, 0, {0, 0, 0, 0}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bufferWidth << "x" << c.bufferHeight << " in "
                                        << c.windowWidth << "x" << c.windowHeight);
        const PresentArea area =
            FitBackBuffer(c.windowWidth, c.windowHeight, c.bufferWidth, c.bufferHeight);
        EXPECT_EQ(area.x, c.area.x);
        EXPECT_EQ(area.y, c.area.y);
        EXPECT_EQ(area.width, c.area.width);
        EXPECT_EQ(area.height, c.area.height);
    }
}

struct MapCase {
    std::int32_t windowWidth, windowHeight, bufferWidth, bufferHeight;
    std::int32_t x, y;   // in the window
    std::int32_t bx, by; // in the back buffer
};

TEST(PresentAreaTest, WindowPointsMapToTheBackBufferPixelsUnderThem) {
    const MapCase cases[] = {
        {1024, 768, 1024, 768, 0, 0, 0, 0}, // the same size: every pixel onto itself
        {1024, 768, 1024, 768, 1023, 767, 1023, 767},
        {1024, 768, 1280, 720, 0, 96, 0, 0},          // the picture's top-left corner
        {1024, 768, 1280, 720, 1023, 671, 1279, 719}, // its bottom-right one
        {1024, 768, 1280, 720, 512, 384, 640, 360},   // the centre
        {1024, 768, 1280, 720, 400, 600, 500, 630},   // low in the picture: the timeline band
        {1024, 768, 1280, 720, 100, 50, 125, -57},    // on the bar above: outside the buffer
        {1024, 768, 1280, 720, 100, 700, 125, 755},   // on the bar below
        {1024, 768, 1920, 1080, 512, 384, 960, 540},
        {1024, 768, 1920, 1080, 400, 600, 750, 945},
        {1920, 1080, 1024, 768, 240, 0, 0, 0},
        {1920, 1080, 1024, 768, 100, 500, -100, 355}, // on the bar to the left
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.bufferWidth << "x" << c.bufferHeight << " in " << c.windowWidth << "x"
                     << c.windowHeight << " at " << c.x << "," << c.y);
        std::int32_t x = c.x, y = c.y;
        WindowToBackBuffer(
            FitBackBuffer(c.windowWidth, c.windowHeight, c.bufferWidth, c.bufferHeight),
            c.bufferWidth, c.bufferHeight, x, y);
        EXPECT_EQ(x, c.bx);
        EXPECT_EQ(y, c.by);
    }
    // Without an area the point stays as it was.
    std::int32_t x = 7, y = 9;
    WindowToBackBuffer(PresentArea{}, 1280, 720, x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
}

} // namespace

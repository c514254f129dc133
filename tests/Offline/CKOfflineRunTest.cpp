#include "Offline/CKOfflineRun.h"

#include <gtest/gtest.h>

namespace {

TEST(CKOfflineRunTest, CapturesTakeTheirFramesFromOneGridOfTheProductionsTime) {
    struct Case {
        double from;
        double to;
        int fps;
        std::int64_t first;
        std::int64_t frames;
    };
    const Case cases[] = {
        {0.0, 10.0, 5, 0, 50},
        // Round times at 30 frames/s: the pieces of 20 - 23.2 and 23.2 - 30 share no frame.
        {20.0, 23.2, 30, 600, 96},
        {23.2, 30.0, 30, 696, 204},
        {20.0, 20.1, 30, 600, 3},
        // Times given in single precision are the frames they stand for.
        {20.1f, 23.2f, 30, 603, 93},
        {239.98f, 240.0f, 60, 14399, 1},
        // Between two frames: the next frame on, and the last before the end.
        {1.01, 2.0, 30, 31, 29},
        {1.0, 1.99, 30, 30, 30},
        {1.001, 1.02, 30, 31, 0},
        // Nothing to capture.
        {5.0, 5.0, 30, 150, 0},
        {5.0, 4.0, 30, 150, 0},
        {-1.0, 0.5, 10, 0, 5},
        {0.0, 1.0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FirstFrameOnGrid(c.from, c.fps), c.first) << c.from << " at " << c.fps;
        EXPECT_EQ(CaptureFrameCount(c.from, c.to, c.fps), c.frames)
            << c.from << " - " << c.to << " at " << c.fps;
    }
}

} // namespace

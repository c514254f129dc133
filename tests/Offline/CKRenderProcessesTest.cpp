#include "Offline/CKRenderProcesses.h"

#include "Offline/CKCaptureStop.h"
#include "Offline/CKCaptureTarget.h"
#include "Platform/GL/Image.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// What each render process lets go of runs in that process, once, before it renders: each tells
// so through a pipe of its own making, and the writer's own copy is left as it was.
TEST(CKRenderProcessesTest, EachProcessLetsGoOfWhatItWasForkedWithAndTheWriterKeepsIt) {
    int told[2];
    ASSERT_EQ(pipe2(told, O_CLOEXEC), 0);
    bool releasedHere = false;
    {
        const CKCaptureStop stop;
        sCaptureRange range;
        range.firstFrame = 300;
        range.fps = 30;
        range.frames = 2;
        CKRenderProcesses processes;
        processes.ReleaseInEachProcess([&] {
            releasedHere = true;
            const char byte = 'r';
            const ssize_t written = write(told[1], &byte, 1);
            static_cast<void>(written);
        });
        std::string error;
        ASSERT_TRUE(processes.Start(2, 1, 64, 36, range, stop, error)) << error;
        Platform::Image frame;
        for (std::int64_t k = 0; k < range.frames; ++k) {
            ASSERT_TRUE(processes.Take(k, frame, error)) << error;
            EXPECT_EQ(frame.GetWidth(), 64u);
        }
    }
    close(told[1]);
    std::string bytes;
    char byte = 0;
    while (read(told[0], &byte, 1) == 1) {
        bytes += byte;
    }
    close(told[0]);
    EXPECT_EQ(bytes, "rr");
    EXPECT_FALSE(releasedHere);
}

} // namespace

#include "Platform/GL/RasteriserHeap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>
#include <vector>

namespace {

// Sanitizer runtimes bring an allocator of their own, with no glibc heap to tune or measure.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kGlibcHeap = false;
#else
constexpr bool kGlibcHeap = true;
#endif

struct sHeapFrame {
    // The heap while the frame's blocks are taken, and once they are all freed.
    std::size_t during = 0;
    std::size_t after = 0;
};

// What a frame of the rasteriser does to the heap: blocks of 64 KB, freed all together.
sHeapFrame AFrame(std::size_t blocks) {
    std::vector<void*> taken;
    for (std::size_t i = 0; i < blocks; ++i) {
        taken.push_back(std::malloc(64 * 1024));
    }
    sHeapFrame frame;
    frame.during = mallinfo2().arena;
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
        std::free(*it);
    }
    frame.after = mallinfo2().arena;
    return frame;
}

// Freed at the top of the heap, a frame's 16 MB stay in the heap for the next frame instead of
// going back to the kernel and having to be faulted in again. Measured from what the frame
// itself holds, so that whatever the heap held free at the start does not matter.
TEST(RasteriserHeapTest, AFramesBlocksStayInTheHeapForTheNext) {
    if (!kGlibcHeap) {
        GTEST_SKIP() << "the sanitizer's allocator replaces glibc's heap";
    }
    ASSERT_TRUE(Platform::SetUpHeapForRasteriser());
    const sHeapFrame first = AFrame(256);
    EXPECT_GE(first.during, 16u * 1024 * 1024);
    EXPECT_EQ(first.after, first.during);
    // The next frame takes the same blocks: the heap does not grow further.
    const sHeapFrame second = AFrame(256);
    EXPECT_EQ(second.during, first.during);
    EXPECT_EQ(second.after, first.during);
}

} // namespace

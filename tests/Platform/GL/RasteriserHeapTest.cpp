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

// What a frame of the rasteriser does to the heap: blocks of 64 KB, freed all together.
std::size_t HeapAfterAFrame(std::size_t blocks) {
    std::vector<void*> taken;
    for (std::size_t i = 0; i < blocks; ++i) {
        taken.push_back(std::malloc(64 * 1024));
    }
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
        std::free(*it);
    }
    return mallinfo2().arena;
}

// Freed at the top of the heap, a frame's 16 MB stay in the heap for the next frame instead of
// going back to the kernel and having to be faulted in again.
TEST(RasteriserHeapTest, AFramesBlocksStayInTheHeapForTheNext) {
    if (!kGlibcHeap) {
        GTEST_SKIP() << "the sanitizer's allocator replaces glibc's heap";
    }
    const std::size_t before = HeapAfterAFrame(0);
    ASSERT_TRUE(Platform::SetUpHeapForRasteriser());
    const std::size_t kept = HeapAfterAFrame(256);
    EXPECT_GE(kept, before + 16u * 1024 * 1024);
    // The next frame takes the same blocks: the heap does not grow further.
    EXPECT_EQ(HeapAfterAFrame(256), kept);
}

} // namespace

/*
 * Checks how many threads FitRasteriser grants under an address-space limit and the text
 * DescribeRasteriserFit makes of the result. Each row of a table is also held against
 * RasteriserAddressSpace, so the two calculations have to agree.
 */
#include "Platform/GL/RasteriserAddressSpace.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t kMB = 1024 * 1024;

TEST(RasteriserAddressSpaceTest, TheThreadsAreTheMostThatFitTheLimit) {
    const std::uint64_t small = 320 * 180;
    const std::uint64_t large = 3840 * 2160;
    struct Case {
        std::uint64_t limitMB;
        int wanted;
        std::uint64_t pixels;
        int threads;
    };
    // 860 and 900 MB lie on either side of what one thread needs for the small picture, about 872
    // MB. 1200 MB holds two threads for the small picture but one for the large, so the pixel
    // count matters too.
    const Case cases[] = {
        {0, 15, small, 15},      // no limit
        {100000, 15, small, 15}, // a limit far above the need
        {3000, 15, small, 13},   {2000, 15, small, 7}, {1200, 15, small, 2}, {900, 15, small, 1},
        {860, 15, small, 0},     {1200, 15, large, 1}, {1600, 4, large, 4},  {400, 1, small, 0},
    };
    for (const Case& c : cases) {
        const Platform::sRasteriserFit fit =
            Platform::FitRasteriser(c.limitMB * kMB, c.wanted, c.pixels);
        EXPECT_EQ(fit.threads, c.threads) << c.limitMB << " MB, " << c.pixels << " pixels";
        EXPECT_EQ(fit.Fits(), c.threads > 0);
        EXPECT_EQ(fit.Limited(), c.threads < c.wanted);
        // A limit of 0 means none, which leaves no bound to compare with.
        if (c.limitMB != 0) {
            // When no thread fits, max() asks for the need of one thread, which neededBytes must
            // cover.
            EXPECT_LE(Platform::RasteriserAddressSpace(std::max(fit.threads, 1), c.pixels),
                      fit.Fits() ? c.limitMB * kMB : fit.neededBytes);
        }
    }
    // What the user is told names the limit and what it leaves.
    EXPECT_EQ(Platform::DescribeRasteriserFit(Platform::FitRasteriser(400 * kMB, 8, small)),
              "the address-space limit (ulimit -v) of 400 MB is too small: the software "
              "rasteriser needs about 872 MB for this picture on one thread");
    EXPECT_EQ(Platform::DescribeRasteriserFit(Platform::FitRasteriser(1200 * kMB, 8, small)),
              "the address-space limit (ulimit -v) of 1200 MB leaves room for 2 of 8 rasteriser "
              "threads");
    EXPECT_EQ(Platform::DescribeRasteriserFit(Platform::FitRasteriser(0, 8, small)), "");
}

} // namespace

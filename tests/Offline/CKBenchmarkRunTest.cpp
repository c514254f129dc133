/*
 * Pins the arithmetic of a benchmark run with figures worked out by hand: when its frames fall,
 * how a percentile is picked, and how frame records turn into figures and CSV text. The summary
 * rests on the percentile rule, so a change of rule shows in both tests.
 */
#include "Offline/CKBenchmarkRun.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CKBenchmarkRunTest, AWindowHasAFrameEverySixtiethOfASecond) {
    // The end is left out: 2 s at 60 frames/s is 120 frames, the last at 119/60 s past the start
    // and not at 42.0.
    const std::vector<double> times = BenchmarkFrameTimes(40.0, 2.0);
    ASSERT_EQ(times.size(), 120u);
    EXPECT_DOUBLE_EQ(times.front(), 40.0);
    EXPECT_DOUBLE_EQ(times[1], 40.0 + 1.0 / 60.0);
    EXPECT_DOUBLE_EQ(times.back(), 40.0 + 119.0 / 60.0);
    EXPECT_EQ(BenchmarkFrameTimes(5.0, 0.5).size(), 30u);
    EXPECT_TRUE(BenchmarkFrameTimes(5.0, 0.0).empty());
}

TEST(CKBenchmarkRunTest, PercentilesAreTheNearestRank) {
    struct Case {
        std::vector<double> values;
        double fraction;
        double expected;
    };
    // The rank is fraction times count, rounded up, and the value at that rank of the sorted list
    // is returned without interpolation. Five values at 0.5 give 2.5, so rank 3; four give rank 2,
    // not the mean of 2 and 3. An empty list gives 0.
    const Case cases[] = {
        {{}, 0.5, 0.0},
        {{7.0}, 0.9, 7.0},
        {{4.0, 1.0, 3.0, 2.0}, 0.5, 2.0},
        {{5.0, 1.0, 4.0, 2.0, 3.0}, 0.5, 3.0},
        {{10, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0.9, 9.0},
        {{10, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 1.0, 10.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(BenchmarkPercentile(c.values, c.fraction), c.expected)
            << c.values.size() << " values at " << c.fraction;
    }
}

TEST(CKBenchmarkRunTest, FiguresOfAWindowAndItsCsv) {
    std::vector<sBenchmarkFrame> frames;
    for (int i = 1; i <= 10; ++i) {
        // Frame i takes 2i ms over a floor of i ms. The median is rank 5, 10 ms, hence 1000 / 10 =
        // 100 frames/s and a ratio of 10 / 5 = 2; p90 is rank 9, 18 ms.
        frames.push_back({20.0f, 20.0 + i / 60.0, 2.0 * i, 1.0 * i});
    }
    const sBenchmarkFigures f = SummariseBenchmarkFrames(frames);
    EXPECT_DOUBLE_EQ(f.median, 10.0);
    EXPECT_DOUBLE_EQ(f.p90, 18.0);
    EXPECT_DOUBLE_EQ(f.max, 20.0);
    EXPECT_DOUBLE_EQ(f.fps, 100.0);
    EXPECT_DOUBLE_EQ(f.floorMedian, 5.0);
    EXPECT_DOUBLE_EQ(f.ratio, 2.0);
    EXPECT_DOUBLE_EQ(SummariseBenchmarkFrames({}).median, 0.0);

    const std::vector<sBenchmarkFrame> two = {{5.0f, 5.0, 12.5, 8.25},
                                              {5.0f, 5.0 + 1.0 / 60, 13, 9}};
    EXPECT_EQ(BenchmarkCsv(two), "window,time,ms,floor_ms\n"
                                 "5,5.0000,12.500,8.250\n"
                                 "5,5.0167,13.000,9.000\n");
}

} // namespace

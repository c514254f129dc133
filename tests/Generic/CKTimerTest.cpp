/*
 * Drives the timer with a counter that moves only when a test changes g_ticks, so readings and
 * intervals can be checked to the tick, then with the steady clock, where elapsed time can only be
 * bounded. A test that checks readings sets g_ticks before it builds the timer, because
 * construction takes the start reading from the counter.
 */
#include "Generic/CKTimer.h"

#include <gtest/gtest.h>

namespace {

std::int64_t g_ticks = 0;
std::int64_t FakeCounter() {
    return g_ticks;
}

} // namespace

TEST(CKTimerTest, ConstructionState) {
    g_ticks = 5000;
    CKTimer timer(&FakeCounter, 10000000);
    EXPECT_EQ(timer.GetFrequency(), 10000000);
    EXPECT_EQ(timer.GetTicksPerSecond(), 1e7);
    EXPECT_EQ(timer.GetStartReading(), 5000);
    EXPECT_EQ(timer.GetLastReading(), 0);
    EXPECT_EQ(timer.GetBeatsPerMinute(), 0);
    EXPECT_EQ(timer.GetCurrentTime(), 0.0f);
}

TEST(CKTimerTest, FrameIntervals) {
    g_ticks = 1000;
    CKTimer timer(&FakeCounter, 10000000);
    EXPECT_EQ(timer.FrameDeltaMs(), 0.0);
    g_ticks += 166667;
    double delta = timer.FrameDeltaMs();
    // 10,000,000 ticks a second make 10,000 a millisecond.
    EXPECT_EQ(delta, 166667.0 / 10000.0);
    EXPECT_NEAR(delta, 16.6667, 1e-9);
    EXPECT_EQ(timer.FrameDeltaMs(), 0.0); // no ticks since
}

TEST(CKTimerTest, RestartKeepsTheFrameInterval) {
    g_ticks = 1;
    CKTimer timer(&FakeCounter, 1000);
    timer.FrameDeltaMs();
    g_ticks += 10;
    timer.Restart();
    EXPECT_EQ(timer.GetStartReading(), 11);
    EXPECT_EQ(timer.GetLastReading(), 1);
    g_ticks += 5;
    // Restart moved the start reading to 11 but left the last reading at 1, so the interval runs
    // from 1 to 16: 15 ticks at 1000 a second.
    EXPECT_EQ(timer.FrameDeltaMs(), 15.0);
}

TEST(CKTimerTest, SteadyClock) {
    CKTimer timer;
    EXPECT_EQ(timer.GetFrequency(), 1000000000);
    EXPECT_EQ(timer.FrameDeltaMs(), 0.0);
    EXPECT_GE(timer.FrameDeltaMs(), 0.0);
    timer.SetBeatsPerMinute(183);
    timer.SetCurrentTime(1.5f);
    EXPECT_EQ(timer.GetBeatsPerMinute(), 183);
    EXPECT_EQ(timer.GetCurrentTime(), 1.5f);
}

TEST(CKTimerTest, UnusableFrequencyFallsBackToTheSteadyClock) {
    CKTimer timer(&FakeCounter, 0);
    EXPECT_EQ(timer.GetFrequency(), 1000000000);
    timer.FrameDeltaMs();
    EXPECT_GE(timer.FrameDeltaMs(), 0.0);
}

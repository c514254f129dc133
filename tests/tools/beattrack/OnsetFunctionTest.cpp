// The band onsets the beat tracker weighs the kick and the backbeat by, and the slices a change
// of tempo is estimated on.

#include "tools/beattrack/OnsetFunction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace BeatTrack;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Sine bursts of 80 ms at `hz`, two a second from 0.25 s on, at `rate`; raised-cosine edges of
// 10 ms keep the bursts' own spectrum near `hz`.
Audio bursts(double hz, long rate = 44100) {
    Audio audio;
    audio.rate = rate;
    audio.mono.assign(static_cast<size_t>(6 * rate), 0.0f);
    const double r = static_cast<double>(rate);
    for (double at = 0.25; at < 5.5; at += 0.5) {
        const auto start = static_cast<size_t>(at * r);
        for (size_t i = 0; i < static_cast<size_t>(0.08 * r); ++i) {
            const double t = static_cast<double>(i) / r;
            const double edge = std::min({1.0, t / 0.01, (0.08 - t) / 0.01});
            audio.mono[start + i] = static_cast<float>(0.5 * (0.5 - 0.5 * std::cos(kPi * edge)) *
                                                       std::sin(2.0 * kPi * hz * t));
        }
    }
    return audio;
}

struct BandCase {
    double hz, low, high;
    long rate;
    bool heard;
};

} // namespace

class OnsetFunctionBands : public ::testing::TestWithParam<BandCase> {};

// In the band: a rise at every burst and none halfway between; far outside it: nothing at all,
// not the leakage scaled up to look like onsets.
TEST_P(OnsetFunctionBands, RisesOnlyForWhatIsInTheBand) {
    const BandCase c = GetParam();
    OnsetFunction band;
    std::string error;
    ASSERT_TRUE(band.computeBand(bursts(c.hz, c.rate), c.low, c.high, error)) << error;
    float most = 0.0f;
    for (float v : band.values())
        most = std::max(most, v);
    if (!c.heard) {
        EXPECT_EQ(most, 0.0f);
        return;
    }
    const int radius = static_cast<int>(std::lround(0.02 * band.frameRate()));
    for (double at = 0.75; at < 5.5; at += 0.5) {
        SCOPED_TRACE(at);
        EXPECT_GE(band.peakNear(band.frameOf(at), radius), 0.5f);
        EXPECT_LE(band.peakNear(band.frameOf(at + 0.25), radius), 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(Bands, OnsetFunctionBands,
                         ::testing::Values(BandCase{120.0, 80.0, 250.0, 44100, true},
                                           BandCase{3000.0, 80.0, 250.0, 44100, false},
                                           BandCase{3000.0, 1000.0, 5000.0, 44100, true},
                                           BandCase{3000.0, 1000.0, 5000.0, 48000, true},
                                           BandCase{60.0, 1000.0, 5000.0, 44100, false},
                                           // An edge above the rate's reach stays a filter.
                                           BandCase{1500.0, 1000.0, 5000.0, 8000, true}),
                         [](const auto& info) {
                             const BandCase& c = info.param;
                             char name[64];
                             std::snprintf(name, sizeof name, "Hz%.0fIn%.0fTo%.0fAt%ld", c.hz,
                                           c.low, c.high, c.rate);
                             return std::string(name);
                         });

TEST(OnsetFunctionTest, ASilentTrackHasNoBandOnsets) {
    Audio silence;
    silence.rate = 44100;
    silence.mono.assign(44100, 0.0f);
    OnsetFunction band;
    std::string error;
    ASSERT_TRUE(band.computeBand(silence, 80.0, 250.0, error)) << error;
    EXPECT_GT(band.size(), 100u);
    for (float v : band.values())
        ASSERT_EQ(v, 0.0f);
}

TEST(OnsetFunctionTest, ASliceKeepsTheTrackTimesAndStaysInside) {
    const Audio audio = bursts(120.0);
    OnsetFunction whole;
    std::string error;
    ASSERT_TRUE(whole.compute(audio, "specflux", error)) << error;
    const size_t n = whole.size();
    const OnsetFunction part = whole.slice(n / 2, n / 2 + 200);
    ASSERT_EQ(part.size(), 200u);
    EXPECT_EQ(part.firstFrame(), n / 2);
    EXPECT_DOUBLE_EQ(part.timeOf(10.0), whole.timeOf(static_cast<double>(n / 2 + 10)));
    EXPECT_DOUBLE_EQ(part.frameOf(whole.timeOf(static_cast<double>(n / 2 + 10))), 10.0);
    EXPECT_EQ(part.values()[10], whole.values()[n / 2 + 10]);
    for (double t : part.onsets()) {
        EXPECT_GE(part.frameOf(t), 0.0);
        EXPECT_LT(part.frameOf(t), 200.0);
    }
    // A slice of a slice counts from the whole track; bounds past the end are cut to it.
    EXPECT_EQ(part.slice(100, 150).firstFrame(), n / 2 + 100);
    EXPECT_EQ(whole.slice(n - 10, n + 1000).size(), 10u);
    EXPECT_EQ(whole.slice(n + 5, n + 10).size(), 0u);
    EXPECT_EQ(whole.slice(50, 20).size(), 0u);
}

TEST(OnsetFunctionTest, AddWeighsOnlyTheRiseOverTheFloor) {
    const Audio audio = bursts(120.0);
    OnsetFunction broad, low;
    std::string error;
    ASSERT_TRUE(broad.compute(audio, "specflux", error)) << error;
    ASSERT_TRUE(low.computeBand(audio, 80.0, 250.0, error)) << error;
    OnsetFunction sum = broad;
    sum.add(low, 2.0f, 0.1f);
    ASSERT_EQ(sum.size(), broad.size());
    for (size_t i = 0; i < sum.size(); ++i)
        ASSERT_FLOAT_EQ(sum.values()[i],
                        broad.values()[i] + 2.0f * std::max(0.0f, low.values()[i] - 0.1f));
    // A shorter function adds to the frames it has, and no further.
    OnsetFunction part = broad;
    part.add(low.slice(0, 10), 1.0f, 0.0f);
    EXPECT_EQ(part.values()[20], broad.values()[20]);
}

#include "tools/synth/Analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Synth;

namespace {

std::vector<float> sine(double hz, double amplitude, size_t n) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * i / 44100.0));
    return x;
}

} // namespace

TEST(AnalysisTest, LoudnessOfReferenceSines) {
    const size_t n = 44100 * 5;
    // A 997 Hz sine at full scale in one channel reads -3.01 LUFS; in both, 0.
    std::vector<float> full = sine(997.0, 1.0, n), silent(n, 0.0f), tenth = sine(997.0, 0.1, n);
    EXPECT_NEAR(integratedLoudness(full.data(), silent.data(), n, 44100.0), -3.01, 0.05);
    EXPECT_NEAR(integratedLoudness(tenth.data(), tenth.data(), n, 44100.0), -20.0, 0.05);
    // The K-weighting's shelf lifts high frequencies by 4 dB (3.3 dB more than at 997 Hz),
    // its high-pass cuts the lows.
    std::vector<float> high = sine(10000.0, 0.1, n), low = sine(20.0, 0.1, n);
    EXPECT_NEAR(integratedLoudness(high.data(), high.data(), n, 44100.0), -16.7, 0.1);
    EXPECT_LT(integratedLoudness(low.data(), low.data(), n, 44100.0), -30.0);
    EXPECT_TRUE(std::isinf(integratedLoudness(silent.data(), silent.data(), n, 44100.0)));
}

TEST(AnalysisTest, RelativeGateIgnoresQuietPassages) {
    const size_t n = 44100 * 10;
    std::vector<float> x = sine(997.0, 0.1, n);
    for (size_t i = n / 2; i < n; ++i)
        x[i] *= 0.001f; // -60 dB below the rest: gated out
    // Only the few blocks straddling the step pull the result below -20.
    EXPECT_NEAR(integratedLoudness(x.data(), x.data(), n, 44100.0), -20.1, 0.05);
}

TEST(AnalysisTest, FullScaleSineCentredOnABinReadsOne) {
    const size_t n = 4096;
    const int bin = 100;
    std::vector<float> x = sine(bin * 44100.0 / 2048.0, 1.0, n);
    LevelMeter meter;
    std::vector<float> m;
    meter.spectrum(x.data(), x.data(), n, 0, m);
    ASSERT_EQ(m.size(), 1024u);
    EXPECT_NEAR(m[bin], 1.0, 1e-3);
    EXPECT_NEAR(m[bin - 1], 0.5, 1e-3); // the Hann window's neighbours
    EXPECT_NEAR(m[bin + 3], 0.0, 1e-3);
    // 50 times the mean of the 1024 values.
    EXPECT_NEAR(meter.level(x.data(), x.data(), n, 0), 50.0 * 2.0 / 1024.0, 1e-3);
    std::vector<float> silent(n, 0.0f);
    EXPECT_EQ(meter.level(silent.data(), silent.data(), n, 0), 0.0f);
}

TEST(AnalysisTest, PeakAndRms) {
    std::vector<float> x = sine(441.0, 0.5, 44100);
    EXPECT_NEAR(samplePeakDb(x.data(), x.data(), x.size()), 20.0 * std::log10(0.5), 0.01);
    EXPECT_NEAR(rmsDb(x.data(), x.data(), 0, x.size()), 20.0 * std::log10(0.5 / std::sqrt(2.0)),
                0.01);
}

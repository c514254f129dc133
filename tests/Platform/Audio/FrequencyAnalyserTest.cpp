/*
 * Feeds sounds with a known spectrum to the analyser and checks the size of each bin. The analyser
 * looks at 2048 frames around a given frame at 44100 frames a second, so bin k stands for k *
 * 44100 / 2048 Hz. Made-up tones allow tight limits; decoded MP3 files then check the same path
 * from file to spectrum.
 */
#include "Platform/Audio/FrequencyAnalyser.h"

#include "Platform/Audio/Mp3Decoder.h"
#include "TestTones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using Platform::FrequencyAnalyser;
using Platform::PcmBuffer;

namespace {

PcmBuffer Tone(double frequency, double amplitude, int frames) {
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    for (int n = 0; n < frames; ++n) {
        // Samples are interleaved, left then right, and both channels get the same value.
        samples[2 * n] = samples[2 * n + 1] = TestTones::Sine(frequency, amplitude, n);
    }
    return PcmBuffer(std::move(samples));
}

using Spectrum = std::array<float, FrequencyAnalyser::kBins>;

Spectrum Analyse(const PcmBuffer& sound, int64_t centre) {
    FrequencyAnalyser analyser;
    Spectrum out;
    // No magnitude is negative, so a bin the analyser failed to write shows up as -1 instead of
    // passing for silence.
    out.fill(-1.0f);
    analyser.Analyse(sound, centre, out.data());
    return out;
}

int Peak(const Spectrum& s) {
    return static_cast<int>(std::max_element(s.begin(), s.end()) - s.begin());
}

} // namespace

// A sine centred on a bin reads its amplitude there and half of it in each neighbour (the Hann
// window); the rest of the spectrum stays near zero.
TEST(FrequencyAnalyserTest, SineOnABinReadsItsAmplitude) {
    struct Case {
        int bin;
        double amplitude;
    };
    for (const Case c : {Case{64, 1.0}, Case{64, 0.25}, Case{300, 1.0}, Case{1000, 0.5}}) {
        SCOPED_TRACE(c.bin);
        // Bin 64 is 1378.125 Hz. Centre 4096 of 8192 frames keeps the whole window inside the
        // tone.
        const Spectrum s = Analyse(Tone(c.bin * 44100.0 / 2048.0, c.amplitude, 8192), 4096);
        EXPECT_NEAR(s[c.bin], c.amplitude, 1e-3 * c.amplitude);
        EXPECT_NEAR(s[c.bin - 1], c.amplitude / 2, 1e-3 * c.amplitude);
        EXPECT_NEAR(s[c.bin + 1], c.amplitude / 2, 1e-3 * c.amplitude);
        for (int k = 0; k < FrequencyAnalyser::kBins; ++k) {
            if (std::abs(k - c.bin) > 1) {
                ASSERT_LT(s[k], 1e-3 * c.amplitude) << "bin " << k;
            }
        }
    }
}

TEST(FrequencyAnalyserTest, OneKilohertzPeaksAtItsBin) {
    const Spectrum s = Analyse(Tone(1000.0, 1.0, 8192), 4096);
    // 1000 Hz falls at bin 46.44, between two bins, so the peak is at 46 and reads less than the
    // full amplitude.
    EXPECT_EQ(Peak(s), static_cast<int>(std::lround(1000.0 * 2048 / 44100)));
    EXPECT_EQ(Peak(s), 46);
    EXPECT_GT(s[46], 0.5f);
    EXPECT_LE(s[46], 1.0f);
}

TEST(FrequencyAnalyserTest, SilenceAndOutsideTheSoundReadExactlyZero) {
    const PcmBuffer tone = Tone(1000.0, 1.0, 8192);
    // Half a window is 1024 frames: around -1024 the window ends where the tone begins, and around
    // 9216 it begins where the tone ends. The last case has no frames at all.
    for (const auto& [sound, centre] :
         {std::pair{PcmBuffer::Silence(10000), int64_t{5000}},
          std::pair{PcmBuffer(std::vector<float>(20000, 0.0f)), int64_t{5000}},
          std::pair{tone, int64_t{-1024}}, std::pair{tone, int64_t{8192 + 1024}},
          std::pair{PcmBuffer(), int64_t{0}}}) {
        const Spectrum s = Analyse(sound, centre);
        EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float v) { return v == 0.0f; }));
    }
}

// The window is centred on the frame heard: half a window into the sound reads half of it.
TEST(FrequencyAnalyserTest, WindowIsCentredOnThePosition) {
    const PcmBuffer tone = Tone(64 * 44100.0 / 2048.0, 1.0, 8192);
    const Spectrum atStart = Analyse(tone, 0);
    EXPECT_EQ(Peak(atStart), 64);
    // Frames before the start count as silence. The cut-off tone also spreads into other bins, so
    // the limit is wider than for a full window.
    EXPECT_NEAR(atStart[64], 0.5f, 0.02f);
    EXPECT_TRUE(std::all_of(atStart.begin(), atStart.end(), [](float v) { return v >= 0.0f; }));
}

TEST(FrequencyAnalyserTest, DecodedToneOnABinReadsItsAmplitude) {
    PcmBuffer sound;
    std::string error;
    ASSERT_EQ(Platform::Mp3Decoder::DecodeFile(TestTones::Path("bin64.mp3"), sound, error), S_OK);
    const Spectrum s = Analyse(sound, 44100);
    EXPECT_EQ(Peak(s), 64);
    // MP3 coding is lossy, so the amplitude is only near the one encoded.
    EXPECT_NEAR(s[64], TestTones::kAmplitude, 0.02);

    ASSERT_EQ(Platform::Mp3Decoder::DecodeFile(TestTones::Path("sine1k.mp3"), sound, error), S_OK);
    EXPECT_EQ(Peak(Analyse(sound, 44100)), 46);

    ASSERT_EQ(Platform::Mp3Decoder::DecodeFile(TestTones::Path("silence.mp3"), sound, error), S_OK);
    const Spectrum silence = Analyse(sound, 22050);
    EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](float v) { return v == 0.0f; }));
}

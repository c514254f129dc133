/*
 * Checks how a buffer of interleaved stereo floats answers reads inside and outside its length,
 * both as stereo frames and as a mono mix. The sounds are a few frames written out by hand, so
 * each expected value is exact.
 */
#include "Platform/Audio/PcmBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using Platform::PcmBuffer;

TEST(PcmBufferTest, ReadsOutsideTheSoundGiveSilence) {
    // Frames 0, 1, 2 as (1, -1), (2, -2), (3, -3); the odd trailing sample is dropped.
    const PcmBuffer sound(std::vector<float>{1, -1, 2, -2, 3, -3, 9});
    ASSERT_EQ(sound.Frames(), 3);
    struct Case {
        int64_t first;
        int64_t count;
        std::vector<float> stereo;
        std::vector<float> mono;
    };
    // The read {-2, 3} covers frames -2, -1 and 0: two silent frames, then (1, -1).
    const Case cases[] = {
        {0, 3, {1, -1, 2, -2, 3, -3}, {0, 0, 0}},
        {-2, 3, {0, 0, 0, 0, 1, -1}, {0, 0, 0}},
        {2, 3, {3, -3, 0, 0, 0, 0}, {0, 0, 0}},
        {-1, 5, {0, 0, 1, -1, 2, -2, 3, -3, 0, 0}, {0, 0, 0, 0, 0}},
        {7, 2, {0, 0, 0, 0}, {0, 0}},
        {-9, 2, {0, 0, 0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        // Filling the output with 42 shows up a sample that a read leaves unwritten, which a
        // vector of zeros would hide.
        std::vector<float> stereo(c.stereo.size(), 42.0f), mono(c.mono.size(), 42.0f);
        sound.CopyFrames(c.first, c.count, stereo.data());
        sound.MixMono(c.first, c.count, mono.data());
        EXPECT_EQ(stereo, c.stereo);
        EXPECT_EQ(mono, c.mono); // left and right cancel in this sound
    }
}

TEST(PcmBufferTest, MonoMixIsTheMeanOfBothSides) {
    const PcmBuffer sound(std::vector<float>{1.0f, 0.0f, 0.5f, 0.25f});
    float mono[2];
    sound.MixMono(0, 2, mono);
    // Frame 0 gives (1 + 0) / 2 = 0.5 and frame 1 gives (0.5 + 0.25) / 2 = 0.375.
    EXPECT_FLOAT_EQ(mono[0], 0.5f);
    EXPECT_FLOAT_EQ(mono[1], 0.375f);
}

TEST(PcmBufferTest, SilenceHasALengthAndNoSamples) {
    const PcmBuffer silence = PcmBuffer::Silence(44100 * 600);
    EXPECT_EQ(silence.Frames(), 44100 * 600);
    EXPECT_TRUE(silence.IsSilent());
    float out[4] = {5, 5, 5, 5};
    silence.CopyFrames(1000, 2, out);
    EXPECT_EQ(std::vector<float>(out, out + 4), std::vector<float>(4, 0.0f));
    // A negative length counts as empty.
    EXPECT_EQ(PcmBuffer::Silence(-5).Frames(), 0);
}

TEST(PcmBufferTest, AnotherLengthCutsTheSoundOrGoesOnInSilence) {
    const PcmBuffer sound(std::vector<float>{1, -1, 2, -2, 3, -3});
    struct Case {
        int64_t length;
        std::vector<float> stereo; // frames 0 .. 4
    };
    // Length 5 adds two silent frames after the three real ones, while length 2 must hide frame 2,
    // (3, -3), although the original still has it.
    const Case cases[] = {
        {5, {1, -1, 2, -2, 3, -3, 0, 0, 0, 0}},
        {2, {1, -1, 2, -2, 0, 0, 0, 0, 0, 0}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const PcmBuffer other = sound.WithLength(c.length);
        EXPECT_EQ(other.Frames(), std::max<int64_t>(c.length, 0));
        // Five frames are read whatever the new length, so the reads past the end are tested too.
        std::vector<float> stereo(10, 42.0f), mono(5, 42.0f);
        other.CopyFrames(0, 5, stereo.data());
        other.MixMono(0, 5, mono.data());
        EXPECT_EQ(stereo, c.stereo);
        EXPECT_EQ(mono, std::vector<float>(5, 0.0f));
    }
    EXPECT_EQ(sound.Frames(), 3); // the original keeps its length
}

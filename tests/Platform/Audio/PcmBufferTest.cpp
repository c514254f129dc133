#include "Platform/Audio/PcmBuffer.h"

#include "Platform/Audio/AudioFormat.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(PcmBuffer::Silence(-5).Frames(), 0);
}

TEST(PcmBufferTest, SixteenBitSoundReadsBackAtTheWavScaleAndWritesBackUnchanged) {
    const std::vector<int16_t> pcm = {0, 32767, -32767, 16384, 1, -2, 7};
    const PcmBuffer sound(pcm);
    ASSERT_EQ(sound.Frames(), 3);
    EXPECT_FALSE(sound.IsSilent());
    std::vector<float> stereo(10, 42.0f);
    sound.CopyFrames(-1, 5, stereo.data());
    const std::vector<float> expected = {
        0, 0, 0, 1, -1, 16384 / 32767.0f, 1 / 32767.0f, -2 / 32767.0f, 0, 0};
    EXPECT_EQ(stereo, expected);
    float mono[3];
    sound.MixMono(0, 3, mono);
    EXPECT_FLOAT_EQ(mono[0], 0.5f);
    EXPECT_FLOAT_EQ(mono[1], -0.5f + 8192 / 32767.0f);
    EXPECT_FLOAT_EQ(mono[2], -0.5f / 32767.0f);
    // What is played converts back to the very samples held, as a capture writes them.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(Platform::ToPcm16(stereo[i + 2]), pcm[i]) << i;
    }
}

TEST(PcmBufferTest, SixteenBitConversionRoundsAndClips) {
    struct Case {
        float sample;
        int16_t pcm;
    };
    const Case cases[] = {{0.0f, 0},       {1.0f, 32767},        {-1.0f, -32767},
                          {2.5f, 32767},   {-7.0f, -32767},      {0.5f, 16384},
                          {-0.5f, -16384}, {0.4f / 32767.0f, 0}, {0.6f / 32767.0f, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Platform::ToPcm16(c.sample), c.pcm) << c.sample;
    }
    for (int v = -32767; v <= 32767; v += 13) {
        EXPECT_EQ(Platform::ToPcm16(Platform::FromPcm16(static_cast<int16_t>(v))), v);
    }
}

/*
 * These tests drive a MusicStream from a DeterministicAudioOutput, whose Advance moves playback by
 * an exact number of frames, so positions can be compared exactly with no real device or clock.
 * They cover play, halt, seek, the end of the sound and the spectrum, which is read at the
 * stream's position.
 */
#include "Platform/Audio/MusicStream.h"

#include "Platform/Audio/DeterministicAudioOutput.h"
#include "Platform/Audio/Mp3Decoder.h"
#include "TestTones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

using namespace Platform;

namespace {
PcmBuffer DecodedTone() {
    PcmBuffer sound;
    std::string error;
    EXPECT_EQ(Mp3Decoder::DecodeFile(TestTones::Path("sine1k.mp3"), sound, error), S_OK) << error;
    return sound;
}
} // namespace

TEST(MusicStreamTest, PlayRestartsOrResumesAndHaltKeepsThePosition) {
    DeterministicAudioOutput output;
    MusicStream stream(output, DecodedTone());
    EXPECT_EQ(stream.LengthFrames(), TestTones::kToneFrames);
    stream.Play(true);
    output.Advance(1000);
    stream.Halt();
    // Time passing on the output while the stream is halted must not move the position.
    output.Advance(1000);
    EXPECT_EQ(stream.PositionFrames(), 1000);
    // Resuming continues from 1000, so 500 more frames give 1500.
    stream.Play(false);
    output.Advance(500);
    EXPECT_EQ(stream.PositionFrames(), 1500);
    stream.Play(false); // already playing: carries on
    EXPECT_EQ(stream.PositionFrames(), 1500);
    stream.Play(true);
    EXPECT_EQ(stream.PositionFrames(), 0);
}

TEST(MusicStreamTest, SeekLandsOnTheRequestedFrameAndRefusesOutsideTheSound) {
    DeterministicAudioOutput output;
    MusicStream stream(output, DecodedTone());
    EXPECT_EQ(stream.Seek(12345), S_OK); // while stopped
    EXPECT_EQ(stream.PositionFrames(), 12345);
    stream.Play(false);
    EXPECT_EQ(stream.PositionFrames(), 12345);
    EXPECT_EQ(stream.Seek(777), S_OK); // while playing
    EXPECT_EQ(stream.PositionFrames(), 777);
    // The length itself is a valid target, as the last check shows, so the first refused frame is
    // kToneFrames + 1. A refused seek leaves the position where it was.
    for (int64_t bad : {int64_t{-1}, int64_t{TestTones::kToneFrames + 1}, int64_t{100000000}}) {
        EXPECT_EQ(stream.Seek(bad), E_INVALIDARG);
        EXPECT_EQ(stream.PositionFrames(), 777);
    }
    EXPECT_EQ(stream.Seek(TestTones::kToneFrames), S_OK);
    EXPECT_EQ(stream.PositionFrames(), TestTones::kToneFrames);
}

// Past the end the position holds at the length and the stream is still playing, so a seek back
// (looping) carries on from there.
TEST(MusicStreamTest, EndHoldsTheLengthUntilASeek) {
    DeterministicAudioOutput output;
    MusicStream stream(output, DecodedTone());
    stream.Play(true);
    output.Advance(TestTones::kToneFrames + 5000);
    EXPECT_EQ(stream.PositionFrames(), TestTones::kToneFrames);
    EXPECT_TRUE(stream.IsPlaying());
    stream.Seek(0);
    output.Advance(100);
    EXPECT_EQ(stream.PositionFrames(), 100);
}

TEST(MusicStreamTest, SpectrumIsThatOfThePositionWhateverTheVolume) {
    DeterministicAudioOutput output;
    MusicStream stream(output, DecodedTone());
    std::array<float, FrequencyAnalyser::kBins> loud{}, muted{}, reference{};
    // The stream is never played here: the spectrum depends on the position alone.
    stream.Seek(44100);
    stream.GetSpectrum(loud.data());
    stream.SetVolume(0);
    stream.GetSpectrum(muted.data());
    FrequencyAnalyser().Analyse(stream.Sound(), 44100, reference.data());
    EXPECT_EQ(loud, muted);
    EXPECT_EQ(loud, reference);
    // Bins are 44100 / 2048, about 21.53 Hz, apart, so 1 kHz falls at 46.4 and bin 46 is the
    // nearest.
    EXPECT_EQ(std::max_element(loud.begin(), loud.end()) - loud.begin(), 46);

    MusicStream silent(output, PcmBuffer::Silence(44100 * 3));
    silent.Seek(44100);
    // loud still holds the tone's spectrum, so this passes only if every bin is overwritten with
    // zero.
    silent.GetSpectrum(loud.data());
    EXPECT_TRUE(std::all_of(loud.begin(), loud.end(), [](float v) { return v == 0.0f; }));
}

TEST(MusicStreamTest, CompressedStreamHasNoChannels) {
    DeterministicAudioOutput output;
    MusicStream stream(output, PcmBuffer::Silence(10));
    EXPECT_EQ(stream.ChannelVolume(0), -1);
}

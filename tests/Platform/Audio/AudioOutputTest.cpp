#include "Platform/Audio/AudioOutput.h"

#include "Platform/Audio/DeterministicAudioOutput.h"
#include "Platform/Audio/SdlAudioOutput.h"
#include "Platform/Audio/SilentAudioOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace Platform;

namespace {

// These tests run the device path on SDL's dummy driver, also when started outside CTest.
const bool kDummyDriver = setenv("SDL_AUDIODRIVER", "dummy", 1) == 0;

PcmBuffer Ramp(int frames) {
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    for (int n = 0; n < frames; ++n) {
        samples[2 * n] = static_cast<float>(n) / frames;
        samples[2 * n + 1] = -static_cast<float>(n) / frames;
    }
    return PcmBuffer(std::move(samples));
}

// Polls the output for a while: the heard frame never goes back and ends up past where it began.
void ExpectAdvancesMonotonically(AudioOutput& output, int64_t from) {
    int64_t previous = output.HeardFrame();
    EXPECT_GE(previous, from);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    while (std::chrono::steady_clock::now() < until) {
        const int64_t now = output.HeardFrame();
        ASSERT_GE(now, previous);
        previous = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(previous, from);
}

// Once halted the clock stands still, and the value returned by Halt is where it stands.
void ExpectHaltFreezes(AudioOutput& output) {
    const int64_t halted = output.Halt();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(output.HeardFrame(), halted);
}

} // namespace

TEST(AudioOutputTest, DeterministicClockMovesOnlyWhenToldWhileStarted) {
    const PcmBuffer sound = Ramp(1000);
    DeterministicAudioOutput output;
    output.Advance(50); // not started: nothing moves
    output.Start(sound, 100);
    EXPECT_EQ(output.HeardFrame(), 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(output.HeardFrame(), 100);
    EXPECT_TRUE(output.Advance(735));
    EXPECT_EQ(output.HeardFrame(), 835);
    EXPECT_EQ(output.Halt(), 835);
    output.Advance(10);
    EXPECT_EQ(output.HeardFrame(), 835);
    output.Start(sound, 900);
    output.Advance(500);
    EXPECT_EQ(output.HeardFrame(), 1000); // held at the end
    output.Start(sound, 5000);
    EXPECT_EQ(output.HeardFrame(), 1000);
}

TEST(AudioOutputTest, SilentClockFollowsRealTime) {
    const PcmBuffer sound = PcmBuffer::Silence(44100 * 10);
    SilentAudioOutput output;
    EXPECT_FALSE(output.Advance(1000));
    output.Start(sound, 22050);
    ExpectAdvancesMonotonically(output, 22050);
    ExpectHaltFreezes(output);
}

TEST(AudioOutputTest, SilentClockStopsAtTheEnd) {
    const PcmBuffer sound = PcmBuffer::Silence(100);
    SilentAudioOutput output;
    output.Start(sound, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(output.HeardFrame(), 100);
}

TEST(AudioOutputTest, AutomaticFallsBackToTheSilentClockOnTheDummyDriver) {
    ASSERT_TRUE(kDummyDriver);
    std::string note;
    const auto output = OpenAudioOutput(AudioClock::Automatic, note);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->Clock(), AudioClock::Silent);
    EXPECT_NE(note.find("dummy"), std::string::npos) << note;
    for (AudioClock clock : {AudioClock::Silent, AudioClock::Deterministic}) {
        EXPECT_EQ(OpenAudioOutput(clock, note)->Clock(), clock);
    }
}

// SDL's own choice of driver, as a run of the program makes it: on a machine without a sound card
// ALSA fails, and the reason comes back in `note` alone, with nothing on standard error.
TEST(AudioOutputTest, TheDefaultDriverPrintsNothingOfItsOwn) {
    unsetenv("SDL_AUDIODRIVER");
    ::testing::internal::CaptureStderr();
    std::string note;
    {
        const auto output = OpenAudioOutput(AudioClock::Automatic, note);
        EXPECT_TRUE(output);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
}

// The device path runs for real on SDL's dummy driver, which pulls chunks at the real rate.
TEST(AudioOutputTest, DeviceClockAdvancesAndHaltFreezes) {
    const PcmBuffer sound = Ramp(44100 * 10);
    std::string error;
    const auto output = SdlAudioOutput::Open(true, error);
    ASSERT_TRUE(output) << error;
    EXPECT_GT(output->LatencyFrames(), 0);
    output->Start(sound, 44100);
    ExpectAdvancesMonotonically(*output, 44100);
    ExpectHaltFreezes(*output);
    // A new start is heard from its own frame, also backwards.
    output->Start(sound, 1000);
    EXPECT_EQ(output->HeardFrame(), 1000);
    ExpectAdvancesMonotonically(*output, 1000);
    output->Halt();
}

TEST(AudioOutputTest, DeviceChunksAreTheSoundFromTheCursorScaledByTheGain) {
    const PcmBuffer sound = Ramp(1000);
    std::vector<float> chunk(2 * 8, 7.0f);
    SdlAudioOutput::FillChunk(&sound, 500, 1.0f, chunk.data(), 8);
    std::vector<float> expected(16);
    sound.CopyFrames(500, 8, expected.data());
    EXPECT_EQ(chunk, expected);
    EXPECT_FLOAT_EQ(chunk[0], 0.5f); // the sample at index 500 exactly

    SdlAudioOutput::FillChunk(&sound, 996, 0.5f, chunk.data(), 8);
    EXPECT_FLOAT_EQ(chunk[0], 0.5f * 996 / 1000);
    EXPECT_FLOAT_EQ(chunk[1], -0.5f * 996 / 1000);
    for (int i = 8; i < 16; ++i) {
        EXPECT_EQ(chunk[i], 0.0f); // past the end
    }
    SdlAudioOutput::FillChunk(nullptr, 0, 1.0f, chunk.data(), 8);
    EXPECT_EQ(chunk, std::vector<float>(16, 0.0f));
}

/*
 * Drives the soundtrack player through loading, playing, pausing, seeking, volume, spectrum and
 * shutdown, mostly on a clock that moves only when a test steps it, so positions can be compared
 * frame by frame. A Player sets the clock, opens the device, sets the fallback length and loads a
 * file, in that order, and a test then works on its music object directly. The tests that need
 * real time use the silent clock with short sleeps and ask only for progress, not for exact
 * positions. Tests about failed loads create a CapturedLog before the load, because the message is
 * written during it, and search the text afterwards.
 */
#include "Application/CKMusic.h"

#include "Generic/CKLogFile.h"
#include "Generic/FilePath.h"
#include "Generic/Utf8.h"
#include "Platform/Audio/FrequencyAnalyser.h"
#include "Platform/Audio/Mp3Decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

using Platform::AudioClock;

namespace {

// The macro is turned into a std::string first, since two string literals cannot be joined with +.
std::string Tone(const std::string& name) {
    return std::string(KVT_AUDIO_TEST_MEDIA) + "/" + name;
}

// The length of the test tones: 2 s at 44100 frames per second. A frame is one sample for each of
// two channels, so this many frames fill 176400 floats.
constexpr int64_t kToneFrames = 88200;

using Spectrum = std::array<float, CKMusic::kSpectrumValues>;

// A player on the deterministic clock with a file loaded at full volume.
struct Player {
    CKMusic music;
    // The fallback length has to be set before Load, which uses it when the file cannot be read.
    // The clock is chosen before the device is opened, because InitDevice can itself change the
    // clock, as the test without a sound device shows.
    explicit Player(const std::string& file, AudioClock clock = AudioClock::Deterministic) {
        music.SetClock(clock);
        music.InitDevice(nullptr);
        music.SetFallbackLength(12.5f);
        loaded = music.Load(file);
        music.SetVolume(100);
    }
    // Kept rather than checked here, since some tests load a missing file on purpose and expect a
    // failure.
    KResult loaded;
};

// The values start at -1, which no spectrum value takes, so a bin left unwritten fails the
// comparisons with zero. EXPECT is used because the fatal ASSERT macros cannot appear in a
// function that returns a value.
Spectrum SpectrumOf(CKMusic& music) {
    Spectrum s;
    s.fill(-1.0f);
    EXPECT_EQ(music.GetSpectrum(s.data()), CKMusic::kSpectrumValues);
    return s;
}

// Gives the bin index of the largest value, the lowest index if several are equal. A spectrum of
// zeros therefore gives 0.
int Peak(const Spectrum& s) {
    return static_cast<int>(std::max_element(s.begin(), s.end()) - s.begin());
}

bool AllZero(const Spectrum& s) {
    return std::all_of(s.begin(), s.end(), [](float v) { return v == 0.0f; });
}

// Sends LogError to a file of its own for the test's lifetime; Text() gives what was written.
class CapturedLog {
public:
    // Opens the log before making it the process log, so messages have an open file to go to.
    explicit CapturedLog(const std::string& name)
        : m_path(std::string(KVT_BINARY_DIR) + "/tests/" + name),
          m_log(Utf8ToUtf16(m_path).c_str()) {
        EXPECT_EQ(m_log.Open(), S_OK);
        CKLogFile::SetProcessLog(&m_log);
    }
    // Runs before the members are destroyed, so the process log never points at a dead m_log.
    ~CapturedLog() { CKLogFile::SetProcessLog(nullptr); }

    // Reads the file back while m_log is still alive, so a test can look at the text at any point.
    std::string Text() {
        std::ifstream in(m_path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::u16string text;
        // Starts at 2 to step over the byte-order mark and joins two bytes at a time, low byte
        // first: 0x41 0x00 becomes 'A'. The test on i + 1 drops an odd last byte. Without the
        // unsigned casts a byte from 0x80 up would be sign-extended and spoil the other half.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8);
        }
        return Utf16ToUtf8(text);
    }

private:
    // Must stay declared before m_log: members are initialised in this order, and m_log is built
    // from the path.
    std::string m_path;
    CKLogFile m_log;
};

} // namespace

TEST(CKMusicTest, StartsClearedAndDoesNothingWithoutAStream) {
    CKMusic music;
    EXPECT_EQ(music.GetChannelCount(), 0);
    EXPECT_EQ(music.GetChannelVolumes(), nullptr);
    EXPECT_FALSE(music.IsPaused());
    EXPECT_TRUE(music.IsStopped());
    EXPECT_EQ(music.GetVolume(), 0);
    EXPECT_EQ(music.Play(), S_OK);
    EXPECT_TRUE(music.IsStopped()); // Play does nothing without a stream
    EXPECT_EQ(music.Pause(), S_OK);
    EXPECT_FALSE(music.IsPaused());
    EXPECT_EQ(music.GetPosition(), 0.0f);
    EXPECT_EQ(music.GetLength(), 0.0f); // reads as ended
    EXPECT_NE(music.Seek(1.0f), S_OK);
    Spectrum s;
    // Filled with a value other than zero to show that the call clears the buffer even though it
    // returns -1.
    s.fill(3.0f);
    EXPECT_EQ(music.GetSpectrum(s.data()), -1);
    EXPECT_TRUE(AllZero(s));
    EXPECT_EQ(music.GetSpectrum(nullptr), -1);
}

TEST(CKMusicTest, LoadGivesTheLengthAndNoTrackerChannels) {
    Player p(Tone("sine1k.mp3"));
    EXPECT_EQ(p.loaded, S_OK);
    EXPECT_EQ(p.music.GetLengthFrames(), kToneFrames);
    EXPECT_FLOAT_EQ(p.music.GetLength(), 2.0f);
    EXPECT_EQ(p.music.GetChannelCount(), 0);
    // The pointer is valid although there are no channels, so a null pointer means no stream,
    // while the count says how much may be read.
    EXPECT_NE(p.music.GetChannelVolumes(), nullptr);
    EXPECT_TRUE(p.music.IsStopped());
    EXPECT_EQ(p.music.GetPosition(), 0.0f);
}

TEST(CKMusicTest, PlayStartsAtZeroAndRestartsWhenNotPaused) {
    Player p(Tone("sine1k.mp3"));
    p.music.Play();
    EXPECT_EQ(p.music.GetPosition(), 0.0f);
    EXPECT_FALSE(p.music.IsStopped());
    // 4410 frames at 44100 per second are 0.1 s.
    p.music.StepClock(4410);
    EXPECT_FLOAT_EQ(p.music.GetPosition(), 0.1f);
    // Play on music already playing is a restart, not a no-op.
    p.music.Play();
    EXPECT_EQ(p.music.GetPosition(), 0.0f);
    // Moves off zero first, so that the final check can tell a restart from a position that never
    // changed.
    p.music.StepClock(100);
    p.music.Stop();
    p.music.Play();
    EXPECT_EQ(p.music.GetPositionFrames(), 0);
}

TEST(CKMusicTest, PauseTwiceThenPlayResumesWhereItPaused) {
    Player p(Tone("sine1k.mp3"));
    p.music.Pause(); // ignored while stopped
    EXPECT_FALSE(p.music.IsPaused());
    p.music.Play();
    p.music.StepClock(1000);
    p.music.Pause();
    // Steps made during a pause must be lost: the position stays at 1000 and does not become 1500
    // on resuming.
    p.music.StepClock(500);
    // A second Pause must leave the music paused; if it toggled, the next check would fail.
    p.music.Pause();
    EXPECT_TRUE(p.music.IsPaused());
    EXPECT_EQ(p.music.GetPositionFrames(), 1000);
    p.music.Play();
    EXPECT_FALSE(p.music.IsPaused());
    EXPECT_EQ(p.music.GetPositionFrames(), 1000);
    p.music.StepClock(10);
    EXPECT_EQ(p.music.GetPositionFrames(), 1010);
}

TEST(CKMusicTest, SeekWhilePausedTakesEffectAtOnceAndPlayResumesThere) {
    Player p(Tone("sine1k.mp3"));
    p.music.Play();
    p.music.StepClock(1000);
    p.music.Pause();
    // 0.5 s is frame 22050. Play must go on from there and not from frame 1000, where the pause
    // began.
    EXPECT_EQ(p.music.Seek(0.5f), S_OK);
    EXPECT_FLOAT_EQ(p.music.GetPosition(), 0.5f);
    p.music.Play();
    EXPECT_EQ(p.music.GetPositionFrames(), 22050);
    p.music.StepClock(50);
    EXPECT_EQ(p.music.GetPositionFrames(), 22100);
    // Outside the music nothing moves.
    for (float bad : {-0.5f, 2.5f, 1e30f, std::nanf("")}) {
        // One value lies before the start, one past the 2 s end, one is far too large for a frame
        // number, and NaN makes every ordered comparison false, so a range check has to be written
        // to reject it.
        EXPECT_EQ(p.music.Seek(bad), E_INVALIDARG);
        EXPECT_EQ(p.music.GetPositionFrames(), 22100);
    }
}

// Stop keeps the paused flag, so a stop after a pause still resumes; Load sets stopped.
TEST(CKMusicTest, StopAfterPauseStillResumes) {
    Player p(Tone("sine1k.mp3"));
    p.music.Play();
    p.music.StepClock(300);
    p.music.Pause();
    p.music.Stop();
    // Stopped and paused hold at the same time here, so neither flag may be derived from the
    // other.
    EXPECT_TRUE(p.music.IsStopped());
    EXPECT_TRUE(p.music.IsPaused());
    p.music.Play();
    EXPECT_EQ(p.music.GetPositionFrames(), 300);
}

TEST(CKMusicTest, SeekIsExactToTheSample) {
    Platform::PcmBuffer decoded;
    std::string error;
    // Decoded separately from the player, to have samples to compare with that do not depend on
    // its seeking.
    ASSERT_EQ(Platform::Mp3Decoder::DecodeFile(Tone("sine1k.mp3"), decoded, error), S_OK);
    Player p(Tone("sine1k.mp3"));
    for (int64_t frame : {int64_t{0}, int64_t{1}, int64_t{4321}, int64_t{44100}, kToneFrames - 1}) {
        SCOPED_TRACE(frame);
        // Seconds as a float are seldom an exact frame time. Near 2 s the rounding error is below
        // 0.003 frames, so rounding to the nearest frame finds the right one, while cutting off
        // the fraction could land one frame early.
        ASSERT_EQ(p.music.Seek(static_cast<float>(frame / 44100.0)), S_OK);
        EXPECT_EQ(p.music.GetPositionFrames(), frame);
        ASSERT_EQ(p.music.SeekFrames(frame), S_OK);
        EXPECT_EQ(p.music.GetPositionFrames(), frame);
        std::vector<float> heard;
        // One frame is two floats, left and right, hence the array of two below.
        ASSERT_EQ(p.music.GetSamples(p.music.GetPositionFrames(), 1, heard), S_OK);
        float expected[2];
        decoded.CopyFrames(frame, 1, expected);
        EXPECT_EQ(heard, std::vector<float>(expected, expected + 2));
    }
}

TEST(CKMusicTest, VolumeZeroKeepsThePositionAndTheSpectrum) {
    Player p(Tone("sine1k.mp3"));
    p.music.Play();
    p.music.StepClock(44100);
    const Spectrum loud = SpectrumOf(p.music);
    p.music.SetVolume(0);
    EXPECT_EQ(p.music.GetVolume(), 0);
    // The clock has not moved between the two readings, so all values must match exactly; volume
    // must not reach the analysed samples.
    EXPECT_EQ(SpectrumOf(p.music), loud);
    p.music.StepClock(441);
    EXPECT_EQ(p.music.GetPositionFrames(), 44541);
    // Volumes outside 0 to 100 are clamped to the nearer end, not refused.
    p.music.SetVolume(250);
    EXPECT_EQ(p.music.GetVolume(), 100);
    p.music.SetVolume(-3);
    EXPECT_EQ(p.music.GetVolume(), 0);

    // The same on a real-time clock, where no step is made and the position must move by itself
    // while muted.
    Player realTime(Tone("sine1k.mp3"), AudioClock::Silent);
    realTime.music.SetVolume(0);
    realTime.music.Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GT(realTime.music.GetPosition(), 0.0f);
}

TEST(CKMusicTest, SpectrumPeaksAtTheToneWithTheStatedScale) {
    Player sine(Tone("sine1k.mp3"));
    sine.music.SeekFrames(44100);
    const Spectrum s = SpectrumOf(sine.music);
    // A bin is 44100 / 2048, about 21.5 Hz wide, so 1000 Hz falls at 46.44 and the peak is bin 46.
    EXPECT_EQ(Peak(s), static_cast<int>(std::lround(1000.0 * 2048 / 44100)));
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float v) { return v >= 0.0f; }));

    // The tone lies exactly on bin 64 at amplitude 0.5, so it reads 0.5 there.
    Player bin(Tone("bin64.mp3"));
    bin.music.SeekFrames(44100);
    const Spectrum b = SpectrumOf(bin.music);
    EXPECT_EQ(Peak(b), 64);
    EXPECT_NEAR(b[64], 0.5f, 0.02f);
    // A tone centred on its bin puts half its height into each neighbour, as with a Hann window:
    // 0.25 beside 0.5. The margin allows for the lossy MP3 coding.
    EXPECT_NEAR(b[63], 0.25f, 0.02f);

    Player silence(Tone("silence.mp3"));
    silence.music.SeekFrames(22050);
    EXPECT_TRUE(AllZero(SpectrumOf(silence.music)));
}

TEST(CKMusicTest, MissingSoundtrackPlaysSilenceOfTheFallbackLength) {
    CapturedLog log("music-missing.log");
    const std::string missing = std::string(KVT_BINARY_DIR) + "/no-such-soundtrack.mp3";
    Player p(missing);
    // The load reports failure, yet the player holds a playable silent stream, which the rest of
    // the test uses.
    EXPECT_EQ(p.loaded, E_FAIL);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Couldn't load music file: " + missing +
                        " (no such file); playing 12.500 s of silence instead"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("(Func CKMusic::Load on Line "), std::string::npos) << text;
    EXPECT_EQ(text.find("on Line 16 "), std::string::npos) << "the call site, not a helper";
    EXPECT_FLOAT_EQ(p.music.GetLength(), 12.5f);
    EXPECT_EQ(p.music.GetChannelCount(), 0);
    p.music.Play();
    p.music.StepClock(44100 * 3);
    EXPECT_FLOAT_EQ(p.music.GetPosition(), 3.0f);
    EXPECT_TRUE(AllZero(SpectrumOf(p.music)));
    // 12 s still lies inside the 12.5 s of silence; one more second then crosses the end.
    EXPECT_EQ(p.music.Seek(12.0f), S_OK);
    p.music.StepClock(44100);
    EXPECT_GE(p.music.GetPosition(), p.music.GetLength()); // the demo sees the end
}

// A soundtrack cut short is logged with both lengths and keeps the one it announces, silent after
// the cut, so the picture still runs to its end.
TEST(CKMusicTest, CutSoundtrackIsLoggedAndKeepsItsAnnouncedLengthSilentAfterTheCut) {
    std::ifstream in(Tone("sine1k.mp3"), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    const std::string cut = std::string(KVT_BINARY_DIR) + "/tests/music-cut.mp3";
    // The temporary stream is closed at the end of this statement, so the half file is complete on
    // disk before it is loaded.
    std::ofstream(cut, std::ios::binary).write(bytes.data(), bytes.size() / 2);

    CapturedLog log("music-cut.log");
    Player p(cut);
    // Unlike a missing file, a damaged one counts as loaded.
    EXPECT_EQ(p.loaded, S_OK);
    EXPECT_EQ(p.music.GetLengthFrames(), kToneFrames);
    std::vector<float> sound;
    ASSERT_EQ(p.music.GetSamples(0, kToneFrames, sound), S_OK);
    int64_t decoded = kToneFrames;
    // Walks back from the end while both samples of the last frame are zero. With decoded at 88200
    // it reads floats 176398 and 176399. What remains is the number of frames up to the last
    // sound.
    while (decoded > 0 && sound[2 * decoded - 2] == 0.0f && sound[2 * decoded - 1] == 0.0f) {
        --decoded;
    }
    // Half the bytes should give about half the frames; the limits of 29400 and 58800 leave room
    // around 44100.
    EXPECT_GT(decoded, kToneFrames / 3);
    EXPECT_LT(decoded, kToneFrames * 2 / 3);

    const std::string text = log.Text();
    const std::string line = "Damaged music file: " + cut + " decodes to ";
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    double seconds = 0.0;
    ASSERT_EQ(std::sscanf(text.c_str() + at + line.size(), "%lf", &seconds), 1) << text;
    // 0.03 s is about 1323 frames, slightly more than one MP3 frame of 1152 samples.
    EXPECT_NEAR(seconds, static_cast<double>(decoded) / 44100, 0.03);
    EXPECT_NE(text.find(" s of the 2.000 s it announces; silence plays after the cut"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("(Func CKMusic::Load on Line "), std::string::npos) << text;
    // The line is the call site inside Load, not a helper above it.
    const size_t lineAt = text.find("on Line ", at);
    ASSERT_NE(lineAt, std::string::npos);
    // 8 is the length of "on Line ", so the number starts there; atoi stops at the first character
    // that is not a digit.
    const int logged = std::atoi(text.c_str() + lineAt + 8);
    std::ifstream source(std::string(KVT_SOURCE_DIR) + "/Application/CKMusic.cpp");
    int loadLine = 0;
    // Counts the rows above the definition of Load; rfind with position 0 matches only at the
    // start of a row. The definition itself is row loadLine + 1, so a larger number lies below its
    // first row.
    for (std::string row;
         std::getline(source, row) && row.rfind("KResult CKMusic::Load(", 0) != 0;) {
        ++loadLine;
    }
    EXPECT_GT(logged, loadLine + 1) << text;

    // Played past the cut: silence, and the end comes at the announced length.
    p.music.Play();
    // Three quarters is frame 66150, beyond the upper limit of 58800 checked above, so the
    // position is surely after the cut.
    p.music.StepClock(kToneFrames * 3 / 4);
    EXPECT_TRUE(AllZero(SpectrumOf(p.music)));
    p.music.StepClock(kToneFrames);
    EXPECT_FLOAT_EQ(p.music.GetPosition(), 2.0f);
    EXPECT_FLOAT_EQ(p.music.GetLength(), 2.0f);
}

TEST(CKMusicTest, DeterministicClockMovesByExactSteps) {
    Player p(Tone("sine1k.mp3"));
    EXPECT_EQ(p.music.GetClock(), AudioClock::Deterministic);
    p.music.StepClock(735); // not playing: stands still
    EXPECT_EQ(p.music.GetPositionFrames(), 0);
    p.music.Play();
    // 735 frames are one picture at 60 per second; 60 of them make exactly 44100, so the position
    // can be compared with 1.0 without a tolerance.
    for (int frame = 0; frame < 60; ++frame) {
        EXPECT_EQ(p.music.StepClock(735), S_OK);
    }
    EXPECT_EQ(p.music.GetPositionFrames(), 44100);
    EXPECT_EQ(p.music.GetPosition(), 1.0f);
    EXPECT_NE(p.music.StepClock(-1), S_OK);

    // Past the end the position holds at the length until the demo loops back.
    p.music.StepClock(kToneFrames);
    EXPECT_EQ(p.music.GetPosition(), p.music.GetLength());
    // No new Play is needed: reaching the end holds the position but leaves the music playing, so
    // the next step moves it again.
    p.music.Seek(0.0f);
    p.music.StepClock(735);
    EXPECT_EQ(p.music.GetPositionFrames(), 735);

    // The samples of a range, silent past the end, for a capture to write out.
    std::vector<float> samples;
    // Ten frames before the end and ten after it, which is 20 floats of tone and 20 of silence.
    // The result keeps the full size asked for.
    ASSERT_EQ(p.music.GetSamples(kToneFrames - 10, 20, samples), S_OK);
    ASSERT_EQ(samples.size(), 40u);
    EXPECT_TRUE(std::any_of(samples.begin(), samples.begin() + 20, [](float v) { return v != 0; }));
    EXPECT_TRUE(std::all_of(samples.begin() + 20, samples.end(), [](float v) { return v == 0; }));
    EXPECT_EQ(p.music.GetSamples(0, -1, samples), E_INVALIDARG);
}

TEST(CKMusicTest, RealTimeClocksAdvanceWithoutRunningBackwards) {
    Player p(Tone("sine1k.mp3"), AudioClock::Silent);
    // Stepping is refused on a clock that follows real time.
    EXPECT_NE(p.music.StepClock(100), S_OK);
    p.music.Play();
    float previous = p.music.GetPosition();
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const float now = p.music.GetPosition();
        // Equal readings are allowed, as two polls may fall within one tick of the clock.
        ASSERT_GE(now, previous);
        previous = now;
    }
    EXPECT_GT(previous, 0.0f);
    p.music.Pause();
    const float paused = p.music.GetPosition();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(p.music.GetPosition(), paused);
}

TEST(CKMusicTest, ShutdownReleasesEverything) {
    Player p(Tone("sine1k.mp3"));
    p.music.Play();
    EXPECT_EQ(p.music.Shutdown(), S_OK);
    EXPECT_EQ(p.music.GetChannelVolumes(), nullptr);
    EXPECT_EQ(p.music.GetLength(), 0.0f);
    // A second Shutdown finds nothing left to release and still succeeds.
    EXPECT_EQ(p.music.Shutdown(), S_OK);
}

// Without a name the soundtrack is read beside the executable, not from the current folder.
TEST(CKMusicTest, LoadReadsTheSoundtrackBesideTheExecutable) {
    const std::filesystem::path beside = ExecutableDirectory() + "soundtrack.mp3";
    // Clears a copy left by an earlier run; remove does not fail when there is none. The first
    // half needs the file to be absent.
    std::filesystem::remove(beside);
    {
        CapturedLog log("music-default.log");
        Player p("");
        EXPECT_EQ(p.loaded, E_FAIL);
        EXPECT_NE(log.Text().find("Couldn't load music file: " + beside.string()),
                  std::string::npos)
            << log.Text();
    }
    std::filesystem::copy_file(Tone("sine1k.mp3"), beside);
    Player p("");
    // Removed straight after the load so that it does not stay behind for other tests; the length
    // is still available afterwards.
    std::filesystem::remove(beside);
    EXPECT_EQ(p.loaded, S_OK);
    EXPECT_EQ(p.music.GetLengthFrames(), kToneFrames);
}

// A machine without sound plays on the silent clock and says so in the log.
TEST(CKMusicTest, NoSoundDeviceFallsBackToTheSilentClock) {
    // Must be set before InitDevice, where the audio driver is chosen. It stays set for the rest
    // of the process.
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    CapturedLog log("music-nodevice.log");
    CKMusic music;
    EXPECT_EQ(music.InitDevice(nullptr), S_OK);
    // No clock was chosen by this test: InitDevice switched to the silent one and still returned
    // success.
    EXPECT_EQ(music.GetClock(), AudioClock::Silent);
    EXPECT_NE(log.Text().find("No audio output"), std::string::npos) << log.Text();
    EXPECT_EQ(music.Load(Tone("sine1k.mp3")), S_OK);
    music.Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GT(music.GetPosition(), 0.0f);
}

// A fallback length that is no length at all gives an empty stream, which reads as ended.
TEST(CKMusicTest, ImpossibleFallbackLengthsGiveASafeSilence) {
    struct Case {
        float seconds;
        float expected;
    };
    // A negative length and NaN become zero, and a huge one is capped at an hour. Load fails in
    // each case because the file is missing, but the length it leaves must be usable.
    for (const Case c : {Case{-5.0f, 0.0f}, Case{std::nanf(""), 0.0f}, Case{1e30f, 3600.0f}}) {
        CKMusic music;
        music.SetClock(AudioClock::Deterministic);
        music.SetFallbackLength(c.seconds);
        EXPECT_EQ(music.Load(std::string(KVT_BINARY_DIR) + "/no-such-soundtrack.mp3"), E_FAIL);
        EXPECT_EQ(music.GetLength(), c.expected) << c.seconds;
    }
}

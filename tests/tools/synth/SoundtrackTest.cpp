// Checks of the soundtrack and beat file the build rendered, decoded by the demo's own music
// player the way the demo hears them.

#include "Application/CKMusic.h"
#include "tools/synth/Analysis.h"
#include "tools/synth/BeatFile.h"
#include "tools/synth/Instruments.h"
#include "tools/synth/Mp3.h"
#include "tools/synth/Score.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

using namespace Synth;

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SoundtrackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        ok = parseScore(readText(KVT_SCORE), "score.txt", score, error) &&
             parseBeatFile(readText(std::string(KVT_OUTPUT_DIR) + "/data/beat.dat"), beats, error);
        if (!ok) {
            failure = error;
            return;
        }
        music = std::make_unique<CKMusic>();
        music->SetClock(Platform::AudioClock::Deterministic);
        music->InitDevice(nullptr);
        std::vector<float> interleaved;
        ok = music->Load(std::string(KVT_OUTPUT_DIR) + "/soundtrack.mp3") == S_OK &&
             music->GetSamples(0, music->GetLengthFrames(), interleaved) == S_OK;
        if (!ok) {
            failure = "the music player cannot read the soundtrack";
            return;
        }
        audio.rate = CKMusic::kSampleRate;
        audio.left.resize(interleaved.size() / 2);
        audio.right.resize(interleaved.size() / 2);
        for (size_t i = 0; i < audio.left.size(); ++i) {
            audio.left[i] = interleaved[2 * i];
            audio.right[i] = interleaved[2 * i + 1];
        }
    }
    static void TearDownTestSuite() { music.reset(); }
    void SetUp() override { ASSERT_TRUE(ok) << failure; }

    double rmsOfBeats(double b0, double b1) const {
        return rmsDb(audio.left.data(), audio.right.data(),
                     static_cast<size_t>(score.beatToSample(b0)),
                     static_cast<size_t>(score.beatToSample(b1)));
    }

    static inline bool ok = false;
    static inline std::string failure;
    static inline Score score;
    static inline DecodedAudio audio;
    static inline std::unique_ptr<CKMusic> music;
    static inline std::vector<long long> beats;
};

} // namespace

TEST_F(SoundtrackTest, LastsTheScoreExactly) {
    EXPECT_EQ(audio.rate, 44100);
    EXPECT_EQ(audio.left.size(), static_cast<size_t>(std::llround(score.lengthSeconds * 44100)));
    EXPECT_NEAR(audio.left.size() / 44100.0, 246.0, 0.5);
    // It ends in a fade: the last second is far quieter than the minute before the fade.
    size_t n = audio.left.size();
    EXPECT_LT(rmsDb(audio.left.data(), audio.right.data(), n - 44100, n),
              rmsDb(audio.left.data(), audio.right.data(), n - 44100 * 60, n - 44100 * 7) - 20.0);
}

TEST_F(SoundtrackTest, PeakAndLoudnessWithinBounds) {
    size_t n = audio.left.size();
    EXPECT_LE(samplePeakDb(audio.left.data(), audio.right.data(), n), -1.0);
    EXPECT_NEAR(integratedLoudness(audio.left.data(), audio.right.data(), n, 44100.0), -14.0, 1.0);
}

TEST_F(SoundtrackTest, BeatFileListsTheScoresKicks) {
    EXPECT_EQ(beats, kickSamplePositions(score));
    EXPECT_GT(beats.size(), 300u);
    EXPECT_TRUE(std::is_sorted(beats.begin(), beats.end()));
    EXPECT_LT(beats.back(), static_cast<long long>(audio.left.size()));
}

// Every kick of the decoded stream starts within 5 ms of its line in the beat file: the best
// match of the kick's own waveform, searched 10 ms either side, lies that close.
TEST_F(SoundtrackTest, KicksStartAtTheBeatFilePositions) {
    const long long templateLength = 1300, search = 441, tolerance = 220;
    Note note{0.0, 0.1, -1, 1.0};
    std::vector<float> kick(templateLength, 0.0f), unused(templateLength, 0.0f);
    ParamCurve flat;
    VoiceContext c;
    c.score = &score;
    c.note = &note;
    c.cutoff = c.resonance = &flat;
    c.left = kick.data();
    c.right = unused.data();
    c.size = templateLength;
    renderVoice("kick", c);
    double templateEnergy = 0.0;
    for (float v : kick)
        templateEnergy += v * v;
    const long long n = static_cast<long long>(audio.left.size());
    std::vector<float> mono(audio.left.size());
    for (long long i = 0; i < n; ++i)
        mono[i] = 0.5f * (audio.left[i] + audio.right[i]);
    int misplaced = 0;
    for (long long p : beats) {
        double best = -1.0;
        long long bestLag = 0;
        for (long long lag = -search; lag <= search; ++lag) {
            long long at = p + lag;
            if (at < 0 || at + templateLength > n)
                continue;
            double dot = 0.0, energy = 0.0;
            for (long long i = 0; i < templateLength; ++i) {
                dot += mono[at + i] * kick[i];
                energy += mono[at + i] * mono[at + i];
            }
            double r = dot / std::sqrt(energy * templateEnergy + 1e-30);
            if (r > best) {
                best = r;
                bestLag = lag;
            }
        }
        if (std::llabs(bestLag) > tolerance || best < 0.3) {
            ++misplaced;
            ADD_FAILURE() << "kick at sample " << p << " (" << p / 44100.0 << " s): best match "
                          << bestLag << " samples away, correlation " << best;
            if (misplaced > 10)
                break;
        }
    }
    EXPECT_EQ(misplaced, 0);
}

TEST_F(SoundtrackTest, BreaksAreQuieterThanTheDropsAroundThem) {
    struct Case {
        double quiet0, quiet1, before0, before1, after0, after1, margin;
    };
    const Case cases[] = {
        {280, 287, 264, 280, 288, 304, 6.0}, // the break inside the full drop
        {364, 400, 340, 360, 404, 431, 3.0}, // the quieter stretch of the third theme
        {4, 30, 34, 60, 34, 60, 3.0},        // the intro before the drums
    };
    for (const Case& c : cases) {
        double quiet = rmsOfBeats(c.quiet0, c.quiet1);
        EXPECT_LT(quiet, rmsOfBeats(c.before0, c.before1) - c.margin) << "beat " << c.quiet0;
        EXPECT_LT(quiet, rmsOfBeats(c.after0, c.after1) - c.margin) << "beat " << c.quiet0;
    }
}

// The level the demo derives (50 x the mean spectrum magnitude, read from the player at the
// position heard) stays in the range its effects are tuned for, higher in the drops than in the
// break and the quiet stretch; and it is the level the synthesizer's report gives.
TEST_F(SoundtrackTest, MusicLevelFitsTheDemo) {
    const int64_t hop = 735; // 60 frames a second
    std::vector<float> frames, spectrum(CKMusic::kSpectrumValues);
    LevelMeter meter;
    for (int64_t frame = 0; frame < music->GetLengthFrames(); frame += hop) {
        ASSERT_EQ(music->SeekFrames(frame), S_OK);
        ASSERT_EQ(music->GetSpectrum(spectrum.data()), CKMusic::kSpectrumValues);
        float sum = 0.0f;
        for (float v : spectrum)
            sum += v;
        frames.push_back(sum * 0.0009765625f * 50.0f);
        if (frame % (hop * 600) == hop * 300) { // now and then, the same window
            EXPECT_NEAR(frames.back(),
                        meter.level(audio.left.data(), audio.right.data(), audio.left.size(),
                                    static_cast<size_t>(frame - 1024)),
                        1e-3)
                << "at frame " << frame;
        }
    }
    size_t inside = 0;
    for (float f : frames)
        inside += f >= 0.05f && f <= 0.4f;
    EXPECT_GT(static_cast<double>(inside) / frames.size(), 0.8);
    auto median = [&](double b0, double b1) {
        std::vector<float> part(frames.begin() + score.beatToSample(b0) / hop,
                                frames.begin() + score.beatToSample(b1) / hop);
        std::nth_element(part.begin(), part.begin() + part.size() / 2, part.end());
        return part[part.size() / 2];
    };
    EXPECT_GT(median(222, 280), 1.2 * median(92, 160));
    EXPECT_GT(median(222, 280), 2.0 * median(280, 287));
    EXPECT_GT(median(340, 360), 1.5 * median(364, 400));
}

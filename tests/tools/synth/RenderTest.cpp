#include "tools/synth/Analysis.h"
#include "tools/synth/Mixer.h"
#include "tools/synth/Score.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Synth;

namespace {

Score productionScore() {
    std::ifstream in(KVT_SCORE);
    std::stringstream text;
    text << in.rdbuf();
    Score score;
    std::string error;
    EXPECT_TRUE(parseScore(text.str(), "score.txt", score, error)) << error;
    return score;
}

} // namespace

// Noise, detuned oscillators and threads must not make two builds differ.
TEST(RenderTest, RenderingRepeatsBitForBit) {
    Score score = productionScore();
    RenderOptions options;
    options.firstSample = score.beatToSample(214);
    options.endSample = score.beatToSample(234); // the flash and the start of the drop
    MasterReport first, second;
    options.threads = 4;
    StereoBuffer a = renderSong(score, options, first);
    options.threads = 2;
    StereoBuffer b = renderSong(score, options, second);
    ASSERT_EQ(a.size(), static_cast<size_t>(options.endSample - options.firstSample));
    EXPECT_EQ(hashSamples(a), hashSamples(b));
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    // Not silence, and mastered to the bounds.
    EXPECT_NEAR(first.loudnessLufs, -14.0, 0.2);
    EXPECT_LE(first.peakDb, -1.5);
    EXPECT_GT(first.peakDb, -6.0);
}

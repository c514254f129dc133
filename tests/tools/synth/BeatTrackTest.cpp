// The beat tracker for other soundtracks, tried on ours, where the true beats are known.

#include "tools/synth/BeatFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace Synth;

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shell's exit status comes back through std::system, so 0 means the tracker ran and
// succeeded. Its output is discarded, leaving the status and the written file as the evidence.
int run(const std::string& arguments) {
    std::string command = std::string(KVT_BEATTRACK) + " " + arguments + " > /dev/null 2>&1";
    return std::system(command.c_str());
}

} // namespace

TEST(BeatTrackTest, FindsTheBeatsOfTheSoundtrack) {
    const std::string out = std::string(KVT_BINARY_DIR) + "/tests/tracked-beats.dat";
    // A file left by an earlier run would let the parse below succeed on stale data.
    std::remove(out.c_str());
    ASSERT_EQ(run("--fast " + std::string(KVT_OUTPUT_DIR) + "/soundtrack.mp3 " + out), 0);
    std::vector<long long> tracked;
    std::string error;
    ASSERT_TRUE(parseBeatFile(readText(out), tracked, error)) << error;
    ASSERT_GT(tracked.size(), 100u);
    // The score's quarter notes fall every 60 / 183 s.
    const double beat = 60.0 / 183.0;
    // Distance to the nearest multiple of the beat, turned back into seconds. A beat lasts about
    // 0.328 s, so evenly scattered positions would pass the 30 ms window only some 18% of the
    // time, far below the 65% asked for.
    std::vector<double> intervals;
    size_t onBeat = 0;
    for (size_t i = 0; i < tracked.size(); ++i) {
        double t = tracked[i] / 44100.0;
        double b = t / beat;
        onBeat += std::fabs(b - std::round(b)) * beat < 0.03;
        if (i > 0)
            intervals.push_back((tracked[i] - tracked[i - 1]) / 44100.0);
    }
    // Partial sorting is enough to put the median in the middle slot. A skipped beat gives one
    // doubled interval, which hardly moves a median but would pull a mean.
    std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
    EXPECT_NEAR(intervals[intervals.size() / 2], beat, beat * 0.03);
    EXPECT_GT(static_cast<double>(onBeat) / tracked.size(), 0.65);
    // Roughly one a beat over the drum sections (about 700 of the song's 750 beats).
    EXPECT_GT(tracked.size(), 550u);
    EXPECT_LT(tracked.size(), 800u);
    std::remove(out.c_str());
}

TEST(BeatTrackTest, MissingInputFailsAndWritesNothing) {
    const std::string out = std::string(KVT_BINARY_DIR) + "/tests/never-written.dat";
    std::remove(out.c_str());
    EXPECT_NE(run(std::string(KVT_BINARY_DIR) + "/no-such-file.mp3 " + out), 0);
    EXPECT_NE(run(""), 0);
    // Opening for reading does not create the file, so a good stream would mean a failed run had
    // written it.
    std::ifstream in(out);
    EXPECT_FALSE(in.good());
}

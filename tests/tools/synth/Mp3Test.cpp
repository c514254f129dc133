#include "tools/synth/Mp3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace Synth;

namespace {

std::string temporaryPath(const char* name) {
    return std::string(KVT_BINARY_DIR) + "/tests/" + name;
}

size_t loudestSample(const std::vector<float>& x) {
    size_t best = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > std::fabs(x[best]))
            best = i;
    return best;
}

} // namespace

// The encoder delay and padding travel in the info tag, so the decoder returns exactly the
// samples that went in, with time 0 where it was.
TEST(Mp3Test, RoundTripIsGaplessAndAligned) {
    const size_t n = 44100 * 2 + 123; // not a whole number of frames
    const size_t clickAt = 30011;
    std::vector<float> left(n, 0.0f), right(n, 0.0f);
    for (int k = -2; k <= 2; ++k) // a short band-limited click
        left[clickAt + k] = right[clickAt + k] = static_cast<float>(0.8 * std::cos(k * 0.6));
    for (size_t i = 50000; i < 60000; ++i)
        right[i] = static_cast<float>(0.3 * std::sin(2.0 * M_PI * 440.0 * i / 44100.0));
    std::vector<unsigned char> mp3;
    std::string error;
    ASSERT_TRUE(encodeMp3(left.data(), right.data(), n, 192, mp3, error)) << error;
    // The info tag sits in the first frame.
    std::string head(mp3.begin(), mp3.begin() + 200);
    EXPECT_TRUE(head.find("Info") != std::string::npos || head.find("Xing") != std::string::npos);
    const std::string path = temporaryPath("mp3test.mp3");
    ASSERT_TRUE(writeFileAtomically(path, mp3.data(), mp3.size(), error)) << error;
    DecodedAudio decoded;
    ASSERT_TRUE(decodeMp3(path, decoded, error)) << error;
    EXPECT_EQ(decoded.rate, 44100);
    ASSERT_EQ(decoded.left.size(), n);
    EXPECT_NEAR(static_cast<double>(loudestSample(decoded.left)), clickAt, 1.0);
    // The tone starts where it was written (the first sample past 0.1 after its start).
    size_t onset = 0;
    for (size_t i = 49000; i < 51000 && !onset; ++i)
        if (std::fabs(decoded.right[i]) > 0.1f)
            onset = i;
    EXPECT_NEAR(static_cast<double>(onset), 50000.0 + 5.0, 5.0);
    std::remove(path.c_str());
}

TEST(Mp3Test, UnreadableFilesFailWithAMessage) {
    DecodedAudio decoded;
    std::string error;
    EXPECT_FALSE(decodeMp3(temporaryPath("does-not-exist.mp3"), decoded, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    const std::string garbage = temporaryPath("garbage.mp3");
    std::string junk(5000, 'z');
    ASSERT_TRUE(writeFileAtomically(garbage, junk.data(), junk.size(), error));
    error.clear();
    EXPECT_FALSE(decodeMp3(garbage, decoded, error));
    EXPECT_FALSE(error.empty());
    std::remove(garbage.c_str());
}

#include "Platform/Audio/WavWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using Platform::WavWriter;

namespace {
uint32_t U32(const std::vector<unsigned char>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
int16_t S16(const std::vector<unsigned char>& b, size_t at) {
    return static_cast<int16_t>(b[at] | b[at + 1] << 8);
}
} // namespace

TEST(WavWriterTest, WritesSixteenBitStereoAt44100) {
    const std::string path = std::string(KVT_BINARY_DIR) + "/tests/wav-writer-test.wav";
    const float samples[] = {0.0f, 1.0f, -1.0f, 0.5f, 2.0f, -3.0f};
    std::string error;
    ASSERT_EQ(WavWriter::Write(path, samples, 3, error), S_OK) << error;

    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    ASSERT_EQ(b.size(), 44u + 12u);
    EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
    EXPECT_EQ(U32(b, 4), 36u + 12u);
    EXPECT_EQ(std::memcmp(b.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(U32(b, 16), 16u);
    EXPECT_EQ(b[20] | b[21] << 8, 1);  // PCM
    EXPECT_EQ(b[22] | b[23] << 8, 2);  // channels
    EXPECT_EQ(U32(b, 24), 44100u);     // rate
    EXPECT_EQ(U32(b, 28), 44100u * 4); // bytes per second
    EXPECT_EQ(b[32] | b[33] << 8, 4);  // block align
    EXPECT_EQ(b[34] | b[35] << 8, 16); // bits
    EXPECT_EQ(std::memcmp(b.data() + 36, "data", 4), 0);
    EXPECT_EQ(U32(b, 40), 12u);
    const int16_t expected[] = {0, 32767, -32767, 16384, 32767, -32767};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(S16(b, 44 + 2 * i), expected[i]) << i;
    }
}

TEST(WavWriterTest, RefusesImpossibleCountsAndUnwritablePaths) {
    std::string error;
    const float one[2] = {};
    EXPECT_EQ(WavWriter::Write("/tmp/kvt-never.wav", one, -1, error), E_FAIL);
    EXPECT_EQ(WavWriter::Write("/tmp/kvt-never.wav", nullptr, 5, error), E_FAIL);
    EXPECT_EQ(WavWriter::Write("/tmp/kvt-never.wav", one, int64_t{1} << 40, error), E_FAIL);
    EXPECT_EQ(WavWriter::Write("/nonexistent-folder/x.wav", one, 1, error), E_FAIL);
    EXPECT_FALSE(error.empty());
}

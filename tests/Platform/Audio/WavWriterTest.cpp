/*
 * The WAV writer is checked by reading its files back as raw bytes: first the 44-byte header and
 * the sample conversion, then refused arguments and paths. WriteFrom, which pulls frames from a
 * callback, must produce the same bytes as Write does from one array.
 */
#include "Platform/Audio/WavWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using Platform::WavWriter;

namespace {
// Little-endian read. The top byte is cast before its shift because a value of 128 or more shifted
// by 24 would not fit a signed int.
uint32_t U32(const std::vector<unsigned char>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
// The cast restores the sign: bytes 01 80 make 32769, which becomes -32767.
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
    // Three frames of two 16-bit samples take 12 bytes after the header.
    ASSERT_EQ(b.size(), 44u + 12u);
    EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
    // The RIFF size leaves out its own field and the tag before it: 56 - 8 = 48.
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
    // Samples scale by 32767 and round, so 0.5 gives 16383.5 and then 16384. 2.0 and -3.0 are
    // clamped to full scale, and -32768 is not reached.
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
    // At 4 bytes a frame this needs 2^42 bytes, more than the header's 32-bit sizes can hold. The
    // array has one frame, so the refusal must come before any sample is read.
    EXPECT_EQ(WavWriter::Write("/tmp/kvt-never.wav", one, int64_t{1} << 40, error), E_FAIL);
    EXPECT_EQ(WavWriter::Write("/nonexistent-folder/x.wav", one, 1, error), E_FAIL);
    EXPECT_FALSE(error.empty());
}

TEST(WavWriterTest, WritingFromASourceInBlocksGivesTheSameFile) {
    // Long enough for several blocks, with a last one that is only partly filled.
    const int64_t frames = 40000;
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The values run from -10000 to 10000 before the division, so they reach about ±1.11 and
        // some must be clamped. The signed cast comes before the subtraction, which would
        // otherwise wrap.
        samples[i] = static_cast<float>(static_cast<int64_t>(i * 7919 % 20001) - 10000) / 9000.0f;
    }
    const std::string whole = std::string(KVT_BINARY_DIR) + "/tests/wav-writer-whole.wav";
    const std::string streamed = std::string(KVT_BINARY_DIR) + "/tests/wav-writer-streamed.wav";
    std::string error;
    ASSERT_EQ(WavWriter::Write(whole, samples.data(), frames, error), S_OK) << error;
    int64_t expectedFirst = 0;
    // Each request must start where the previous one ended and ask for at least one frame, so the
    // source is read once, in order, without gaps.
    const auto source = [&](int64_t first, int64_t count, float* out) {
        EXPECT_EQ(first, expectedFirst);
        EXPECT_GT(count, 0);
        expectedFirst = first + count;
        std::copy(samples.begin() + first * 2, samples.begin() + (first + count) * 2, out);
    };
    ASSERT_EQ(WavWriter::WriteFrom(streamed, frames, source, error), S_OK) << error;
    EXPECT_EQ(expectedFirst, frames);

    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    };
    const std::vector<unsigned char> a = read(whole);
    ASSERT_EQ(a.size(), 44u + static_cast<size_t>(frames) * 4);
    EXPECT_EQ(a, read(streamed));
    // The last right sample: frame 39999 starts at byte 160040, its right side is 2 bytes on, and
    // its index in the array is 2 * 39999 + 1 = 79999.
    EXPECT_EQ(S16(a, 44 + 4 * 39999 + 2), static_cast<int16_t>(std::lround(
                                              std::clamp(samples[79999], -1.0f, 1.0f) * 32767.0f)));
}

TEST(WavWriterTest, AnUnfinishedStreamedFileIsRemoved) {
    std::string error;
    const auto silence = [](int64_t, int64_t, float*) {};
    EXPECT_EQ(WavWriter::WriteFrom("/nonexistent-folder/x.wav", 10, silence, error), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists("/nonexistent-folder/x.wav"));
    // A null source and a negative count are each refused, even though the other arguments are
    // usable.
    EXPECT_EQ(WavWriter::WriteFrom("/tmp/kvt-never.wav", 10, nullptr, error), E_FAIL);
    EXPECT_EQ(WavWriter::WriteFrom("/tmp/kvt-never.wav", -1, silence, error), E_FAIL);
}

/*
 * Decodes whole test mp3s and compares the result with the signal they were made from, then does
 * the same for input that is bad or cut short. Clean files go through DecodeOrFail, and Left takes
 * one channel out so that ErrorAtLag can set it against a computed sine. The bad files are written
 * under KVT_BINARY_DIR just before they are decoded. Since mp3 is lossy, tones are checked against
 * bounds, while lengths, silence and the equality of mono's two sides are checked exactly.
 */
#include "Platform/Audio/Mp3Decoder.h"

#include "TestTones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using Platform::Mp3Decoder;
using Platform::PcmBuffer;

namespace {

// A failed decode is recorded with EXPECT, since ASSERT cannot be used in a function that returns
// a value. The caller therefore carries on with whatever the buffer holds and must check the
// length before indexing.
PcmBuffer DecodeOrFail(const std::string& name) {
    PcmBuffer sound;
    std::string error;
    EXPECT_EQ(Mp3Decoder::DecodeFile(TestTones::Path(name), sound, error), S_OK) << error;
    return sound;
}

std::vector<float> Left(const PcmBuffer& sound) {
    // CopyFrames writes interleaved stereo, two floats a frame, so frame i has its left sample at
    // 2 * i.
    std::vector<float> stereo(static_cast<size_t>(sound.Frames()) * 2);
    sound.CopyFrames(0, sound.Frames(), stereo.data());
    std::vector<float> left(static_cast<size_t>(sound.Frames()));
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = stereo[2 * i];
    }
    return left;
}

// Mean squared difference from the 1 kHz source tone, comparing decoded frame n with source frame
// n + lag.
double ErrorAtLag(const std::vector<float>& decoded, int lag) {
    double sum = 0.0;
    int count = 0;
    // Leaving out 4096 frames at each end keeps the edges of the tone out of the mean. The index
    // is not checked against the vector, so the caller must first make sure that the decode is
    // full length.
    for (int n = 4096; n < TestTones::kToneFrames - 4096; ++n) {
        const double d = decoded[n] - TestTones::Sine(1000.0, TestTones::kAmplitude, n + lag);
        sum += d * d;
        ++count;
    }
    return sum / count;
}

void WriteFile(const std::filesystem::path& path, const std::vector<char>& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before a test decodes it.
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

// Gapless decoding: exactly the source's frames, and frame 0 is the source's first sample.
TEST(Mp3DecoderTest, DecodesExactLengthAlignedWithTheSource) {
    for (const char* name : {"sine1k.mp3", "mono1k.mp3"}) {
        SCOPED_TRACE(name);
        const PcmBuffer sound = DecodeOrFail(name);
        ASSERT_EQ(sound.Frames(), TestTones::kToneFrames);
        const std::vector<float> left = Left(sound);
        const double aligned = ErrorAtLag(left, 0);
        EXPECT_LT(aligned, 1e-3);
        // One frame of shift turns a 1 kHz tone by 1/44.1 of a period. For an amplitude of 0.5
        // that alone gives a mean squared error of about 0.0025, so even an offset of a single
        // frame stands out.
        for (int lag : {-3, -2, -1, 1, 2, 3}) {
            EXPECT_GT(ErrorAtLag(left, lag), 4.0 * aligned) << "lag " << lag;
        }
    }
}

TEST(Mp3DecoderTest, MonoIsPlayedOnBothChannelsAndStereoKeepsItsSides) {
    const PcmBuffer mono = DecodeOrFail("mono1k.mp3");
    const PcmBuffer leftOnly = DecodeOrFail("left1k.mp3");
    std::vector<float> a(2 * 1000), b(2 * 1000);
    mono.CopyFrames(20000, 1000, a.data());
    leftOnly.CopyFrames(20000, 1000, b.data());
    double monoLeft = 0, monoRight = 0, left = 0, right = 0;
    for (int i = 0; i < 1000; ++i) {
        // Exact equality holds because one decoded channel goes to both sides.
        EXPECT_EQ(a[2 * i], a[2 * i + 1]);
        monoLeft += std::abs(a[2 * i]);
        monoRight += std::abs(a[2 * i + 1]);
        left += std::abs(b[2 * i]);
        right += std::abs(b[2 * i + 1]);
    }
    // A sine of amplitude 0.5 has a mean absolute value of about 0.32, so 1000 frames add up to
    // about 318. The silent side may leak 0.005 a frame on average.
    EXPECT_GT(monoLeft, 200.0);
    EXPECT_GT(left, 200.0);
    EXPECT_LT(right, 5.0);
}

TEST(Mp3DecoderTest, RefusesBadInputWithAReasonAndLeavesTheOutputAlone) {
    const std::filesystem::path dir = std::filesystem::path(KVT_BINARY_DIR) / "tests" / "audio-bad";
    std::filesystem::create_directories(dir);
    WriteFile(dir / "text.mp3", std::vector<char>(4000, 'x'));
    WriteFile(dir / "empty.mp3", {});
    std::filesystem::create_directories(dir / "folder.mp3");

    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {(dir / "missing.mp3").string(), "no such file"},
        {(dir / "folder.mp3").string(), "no such file"},
        {(dir / "text.mp3").string(), ""},
        {(dir / "empty.mp3").string(), ""},
        {TestTones::Path("rate22k.mp3"), "22050"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Seven silent frames mark the output: if Frames() is still 7 after the refusal, the
        // decoder did not replace the buffer.
        PcmBuffer sound = PcmBuffer::Silence(7);
        std::string error;
        EXPECT_EQ(Mp3Decoder::DecodeFile(c.path, sound, error), E_FAIL);
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(sound.Frames(), 7);
    }
}

// A file cut short plays what it holds and keeps the length it announces, silent after the cut;
// the damage is reported with both lengths.
TEST(Mp3DecoderTest, TruncatedFileDecodesWhatItHoldsAtTheAnnouncedLength) {
    std::ifstream in(TestTones::Path("sine1k.mp3"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1000u);
    const std::filesystem::path path =
        std::filesystem::path(KVT_BINARY_DIR) / "tests" / "audio-bad" / "half.mp3";
    std::filesystem::create_directories(path.parent_path());
    WriteFile(path, std::vector<char>(bytes.begin(), bytes.begin() + bytes.size() / 2));

    PcmBuffer sound;
    std::string error;
    Mp3Decoder::Damage damage;
    ASSERT_EQ(Mp3Decoder::DecodeFile(path.string(), sound, error, &damage), S_OK) << error;
    EXPECT_EQ(sound.Frames(), TestTones::kToneFrames);
    EXPECT_EQ(damage.announcedFrames, TestTones::kToneFrames);
    // Half the bytes should give about half of the 88200 frames. The bounds, 22050 and 66150,
    // leave room for frames of uneven size and for the one broken by the cut.
    EXPECT_GT(damage.decodedFrames, TestTones::kToneFrames / 4);
    EXPECT_LT(damage.decodedFrames, TestTones::kToneFrames * 3 / 4);
    EXPECT_EQ(damage.reason, "");
    const std::vector<float> left = Left(sound);
    EXPECT_GT(*std::max_element(left.begin(), left.begin() + damage.decodedFrames), 0.4f);
    // The padding must be exactly zero, not merely quiet.
    EXPECT_TRUE(std::all_of(left.begin() + damage.decodedFrames, left.end(),
                            [](float v) { return v == 0.0f; }));

    // A sound file reports no damage.
    Mp3Decoder::Damage none;
    ASSERT_EQ(Mp3Decoder::DecodeFile(TestTones::Path("sine1k.mp3"), sound, error, &none), S_OK);
    EXPECT_EQ(none.decodedFrames, -1);
    EXPECT_EQ(none.announcedFrames, -1);
}

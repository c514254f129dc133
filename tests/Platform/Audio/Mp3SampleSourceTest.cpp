// The music decoded on demand must give exactly what the whole decode gives, at every position,
// after any order of reads and from two threads at once.
#include "Platform/Audio/Mp3SampleSource.h"

#include "Generic/CKLogFile.h"
#include "Generic/Utf8.h"
#include "Platform/Audio/Mp3Decoder.h"
#include "TestTones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

using Platform::Mp3Decoder;
using Platform::Mp3SampleSource;
using Platform::PcmBuffer;

namespace {

const char* const kFiles[] = {"sine1k.mp3",  "mono1k.mp3",  "left1k.mp3",   "bin64.mp3",
                              "silence.mp3", "longvbr.mp3", "longmono.mp3", "longcbr.mp3"};

struct Pair {
    PcmBuffer whole;
    PcmBuffer streamed;
};

Pair Open(const std::string& path) {
    Pair pair;
    std::string error;
    EXPECT_EQ(Mp3Decoder::DecodeFile(path, pair.whole, error), S_OK) << error;
    EXPECT_EQ(Mp3Decoder::OpenFile(path, pair.streamed, error), S_OK) << error;
    return pair;
}

std::vector<float> Copy(const PcmBuffer& sound, int64_t first, int64_t count) {
    std::vector<float> out(static_cast<size_t>(count) * 2, 123.0f);
    sound.CopyFrames(first, count, out.data());
    return out;
}

// Bit for bit, so that a -0 or a NaN could not pass for its neighbour.
bool Same(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Reads in the streamed sound and the whole one agree; the reads go everywhere, in a random order,
// often just before, after or across a block's edge.
int64_t RandomReadsDiffer(const Pair& pair, unsigned seed, int reads) {
    std::mt19937 random(seed);
    const int64_t frames = pair.whole.Frames();
    int64_t failures = 0;
    for (int i = 0; i < reads; ++i) {
        int64_t first = static_cast<int64_t>(random() % (frames + 8192)) - 4096;
        if (random() % 3 == 0) {
            first = first / Mp3SampleSource::kBlockFrames * Mp3SampleSource::kBlockFrames +
                    static_cast<int64_t>(random() % 9) - 4;
        }
        const int64_t count = 1 + static_cast<int64_t>(random() % 9000);
        if (!Same(Copy(pair.streamed, first, count), Copy(pair.whole, first, count))) {
            ++failures;
        }
    }
    return failures;
}

std::vector<char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path ScratchFolder() {
    const std::filesystem::path dir =
        std::filesystem::path(KVT_BINARY_DIR) / "tests" / "audio-streamed";
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace

TEST(Mp3SampleSourceTest, GivesTheWholeDecodeReadOnwardsBackwardsAndAnywhere) {
    for (const char* name : kFiles) {
        SCOPED_TRACE(name);
        const Pair pair = Open(TestTones::Path(name));
        const int64_t frames = pair.whole.Frames();
        ASSERT_GT(frames, 0);
        ASSERT_EQ(pair.streamed.Frames(), frames);
        EXPECT_FALSE(pair.streamed.IsSilent());

        // Onwards in pieces that do not fit the blocks, as the audio device and the WAV writer
        // read, then the whole sound at once.
        for (int64_t first = -700; first < frames + 700; first += 1021) {
            ASSERT_TRUE(Same(Copy(pair.streamed, first, 1021), Copy(pair.whole, first, 1021)))
                << "onwards at " << first;
        }
        EXPECT_TRUE(Same(Copy(pair.streamed, 0, frames), Copy(pair.whole, 0, frames)));
        // Backwards, every read a seek.
        for (int64_t first = frames - 1; first >= -3000; first -= 3001) {
            ASSERT_TRUE(Same(Copy(pair.streamed, first, 2048), Copy(pair.whole, first, 2048)))
                << "backwards at " << first;
        }
        // The first and last frames, alone.
        for (int64_t first : {int64_t{0}, int64_t{1}, frames - 1, frames - 2}) {
            EXPECT_TRUE(Same(Copy(pair.streamed, first, 1), Copy(pair.whole, first, 1))) << first;
        }
        EXPECT_EQ(RandomReadsDiffer(pair, 7, 300), 0);

        // The mono mix of the analyser's window, through the same reads.
        std::vector<float> a(2048), b(2048);
        for (int64_t centre : {int64_t{0}, frames / 3, frames / 2 + 17, frames}) {
            pair.streamed.MixMono(centre - 1024, 2048, a.data());
            pair.whole.MixMono(centre - 1024, 2048, b.data());
            EXPECT_TRUE(Same(a, b)) << centre;
        }
    }
}

TEST(Mp3SampleSourceTest, TwoThreadsReadingAtOnceBothGetTheWholeDecode) {
    for (const char* name : {"longmono.mp3", "longvbr.mp3"}) {
        SCOPED_TRACE(name);
        const Pair pair = Open(TestTones::Path(name));
        int64_t deviceFailures = 0;
        // One thread plays on in chunks, as the audio device does, while the other reads the
        // analyser's windows at random.
        std::thread device([&] {
            for (int64_t first = 0; first < pair.whole.Frames(); first += 1024) {
                if (!Same(Copy(pair.streamed, first, 1024), Copy(pair.whole, first, 1024))) {
                    ++deviceFailures;
                }
            }
        });
        const int64_t mainFailures = RandomReadsDiffer(pair, 11, 200);
        device.join();
        EXPECT_EQ(deviceFailures, 0);
        EXPECT_EQ(mainFailures, 0);
    }
}

TEST(Mp3SampleSourceTest, OpeningRefusesWhatTheWholeDecodeRefusesForTheSameReason) {
    const std::filesystem::path dir = ScratchFolder();
    WriteFile(dir / "text.mp3", std::vector<char>(4000, 'x'));
    WriteFile(dir / "empty.mp3", {});
    std::filesystem::create_directories(dir / "folder.mp3");
    for (const std::string& path : {(dir / "missing.mp3").string(), (dir / "folder.mp3").string(),
                                    (dir / "text.mp3").string(), (dir / "empty.mp3").string(),
                                    TestTones::Path("rate22k.mp3")}) {
        SCOPED_TRACE(path);
        PcmBuffer whole = PcmBuffer::Silence(7);
        PcmBuffer streamed = PcmBuffer::Silence(7);
        std::string wholeError, streamedError;
        EXPECT_EQ(Mp3Decoder::DecodeFile(path, whole, wholeError), E_FAIL);
        EXPECT_EQ(Mp3Decoder::OpenFile(path, streamed, streamedError), E_FAIL);
        EXPECT_FALSE(streamedError.empty());
        EXPECT_EQ(streamedError, wholeError);
        EXPECT_EQ(streamed.Frames(), 7);
        EXPECT_TRUE(streamed.IsSilent());
    }
}

// A file cut short plays what it holds, the same either way.
TEST(Mp3SampleSourceTest, ATruncatedFileGivesWhatTheWholeDecodeGives) {
    const std::vector<char> bytes = ReadAll(TestTones::Path("longvbr.mp3"));
    ASSERT_GT(bytes.size(), 10000u);
    const std::filesystem::path path = ScratchFolder() / "cut.mp3";
    WriteFile(path, std::vector<char>(bytes.begin(), bytes.begin() + bytes.size() * 2 / 5));
    const Pair pair = Open(path.string());
    EXPECT_GT(pair.whole.Frames(), 44100);
    EXPECT_EQ(pair.streamed.Frames(), pair.whole.Frames());
    EXPECT_EQ(RandomReadsDiffer(pair, 3, 100), 0);
}

// Files cut or damaged in the middle (where the decoder loses its way and stops) open the same
// either way: the sound keeps the announced length, what decodes is what the sound file gives up
// to a little before the damage, and after it there is silence, read in any order.
TEST(Mp3SampleSourceTest, ACutOrDamagedFileKeepsItsAnnouncedLengthTheSameEitherWay) {
    struct Case {
        const char* name;
        const char* file;
        size_t keep;  // bytes kept, in tenths of the file
        char fill;    // 3000 bytes overwritten in the middle with this, unless 0
        bool stopped; // decoding fails at the damage rather than at the end
    };
    const Case cases[] = {
        {"cbr-cut", "longcbr.mp3", 5, 0, false},
        {"vbr-cut", "longvbr.mp3", 3, 0, false},
        {"mono-cut", "longmono.mp3", 7, 0, false},
        {"cbr-text-in-the-middle", "longcbr.mp3", 10, 'x', true},
        {"vbr-ones-in-the-middle", "longvbr.mp3", 10, '\xff', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pair sound = Open(TestTones::Path(c.file));
        std::vector<char> bytes = ReadAll(TestTones::Path(c.file));
        bytes.resize(bytes.size() * c.keep / 10);
        if (c.fill != 0) {
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2), 3000,
                        c.fill);
        }
        const std::filesystem::path path = ScratchFolder() / (std::string(c.name) + ".mp3");
        WriteFile(path, bytes);

        Pair damaged;
        std::string error;
        Mp3Decoder::Damage whole, streamed;
        ASSERT_EQ(Mp3Decoder::DecodeFile(path.string(), damaged.whole, error, &whole), S_OK);
        ASSERT_EQ(Mp3Decoder::OpenFile(path.string(), damaged.streamed, error, &streamed), S_OK);
        EXPECT_EQ(whole.announcedFrames, sound.whole.Frames());
        EXPECT_EQ(streamed.announcedFrames, whole.announcedFrames);
        EXPECT_EQ(streamed.decodedFrames, whole.decodedFrames);
        EXPECT_EQ(streamed.reason, whole.reason);
        EXPECT_EQ(whole.reason.empty(), !c.stopped) << whole.reason;
        // Where the sound stops, as a share of its length: about where its bytes stop.
        const int64_t decoded = whole.decodedFrames;
        const double share = static_cast<double>(decoded) / sound.whole.Frames();
        EXPECT_NEAR(share, c.fill != 0 ? 0.5 : c.keep / 10.0, 0.15);
        EXPECT_EQ(damaged.whole.Frames(), sound.whole.Frames());
        EXPECT_EQ(damaged.streamed.Frames(), sound.whole.Frames());

        const int64_t intact = decoded - 4 * 1152;
        EXPECT_TRUE(Same(Copy(damaged.streamed, 0, intact), Copy(sound.whole, 0, intact)));
        const int64_t after = sound.whole.Frames() - decoded;
        EXPECT_TRUE(Same(Copy(damaged.streamed, decoded, after),
                         std::vector<float>(static_cast<size_t>(after) * 2, 0.0f)));
        EXPECT_EQ(RandomReadsDiffer(damaged, 11, 150), 0);
    }
}

// Short files of about 8.7 kB, damaged in many ways: each opens or is refused the same way both
// ways, and what opens reads the same decoded on demand as decoded whole, in any order.
TEST(Mp3SampleSourceTest, ShortDamagedFilesReadTheSameEitherWay) {
    struct Damage {
        const char* name;
        size_t at;    // in eighths of the bytes kept
        size_t count; // bytes overwritten
        char fill;    // 0: every byte's bits flipped
    };
    const Damage damages[] = {
        {"zeros", 4, 300, '\0'}, {"text", 4, 900, 'x'},  {"ones", 2, 40, '\xff'},
        {"flipped", 5, 64, 0},   {"header", 0, 24, 'x'}, {"tail", 7, 500, '\0'},
    };
    for (const char* file : {"sine1k.mp3", "mono1k.mp3", "longvbr.mp3"}) {
        for (const Damage& d : damages) {
            SCOPED_TRACE(std::string(file) + " " + d.name);
            std::vector<char> bytes = ReadAll(TestTones::Path(file));
            bytes.resize(8709);
            const size_t at = bytes.size() * d.at / 8;
            for (size_t i = at; i < std::min(bytes.size(), at + d.count); ++i) {
                bytes[i] = d.fill != 0 ? d.fill : static_cast<char>(~bytes[i]);
            }
            const std::filesystem::path path =
                ScratchFolder() / (std::string("short-") + d.name + "-" + file);
            WriteFile(path, bytes);
            Pair pair;
            std::string wholeError, streamedError;
            const KResult whole = Mp3Decoder::DecodeFile(path.string(), pair.whole, wholeError);
            const KResult streamed =
                Mp3Decoder::OpenFile(path.string(), pair.streamed, streamedError);
            ASSERT_EQ(streamed, whole) << wholeError << " / " << streamedError;
            EXPECT_EQ(streamedError, wholeError);
            if (Failed(whole)) {
                continue;
            }
            const int64_t frames = pair.whole.Frames();
            ASSERT_EQ(pair.streamed.Frames(), frames);
            EXPECT_TRUE(Same(Copy(pair.streamed, 0, frames), Copy(pair.whole, 0, frames)));
            EXPECT_EQ(RandomReadsDiffer(pair, 13, 60), 0);
        }
    }
}

// The bytes are held from the opening on: the file changing or going away changes nothing.
TEST(Mp3SampleSourceTest, TheFileChangingAfterOpeningChangesNothing) {
    const std::filesystem::path path = ScratchFolder() / "replaced.mp3";
    std::filesystem::copy_file(TestTones::Path("longcbr.mp3"), path,
                               std::filesystem::copy_options::overwrite_existing);
    const Pair pair = Open(path.string());
    WriteFile(path, ReadAll(TestTones::Path("sine1k.mp3")));
    EXPECT_EQ(RandomReadsDiffer(pair, 5, 50), 0);
    std::filesystem::remove(path);
    EXPECT_EQ(RandomReadsDiffer(pair, 6, 50), 0);
}

// The source itself, asked directly for frames around its ends, gives silence outside.
TEST(Mp3SampleSourceTest, ASourceAskedOutsideItsFramesGivesSilenceThere) {
    const Pair pair = Open(TestTones::Path("sine1k.mp3"));
    const int64_t frames = pair.whole.Frames();
    const std::vector<char> file = ReadAll(TestTones::Path("sine1k.mp3"));
    std::vector<uint64_t> fingerprints;
    for (int64_t first = 0; first < frames; first += Mp3SampleSource::kBlockFrames) {
        const int64_t n = std::min(Mp3SampleSource::kBlockFrames, frames - first);
        fingerprints.push_back(Mp3SampleSource::Fingerprint(Copy(pair.whole, first, n).data(), n));
    }
    const Mp3SampleSource source(std::vector<unsigned char>(file.begin(), file.end()), frames,
                                 std::move(fingerprints));
    for (const int64_t first : {int64_t{-30}, frames - 20}) {
        std::vector<float> out(100, 123.0f);
        source.Read(first, 50, out.data());
        EXPECT_TRUE(Same(out, Copy(pair.whole, first, 50))) << first;
    }
}

// Blocks that cannot be decoded as the opening decoded them (here their fingerprints are wrong)
// are silence, the others still exact, and the failure is logged once, by the thread that opened
// the sound, even when another thread met it first.
TEST(Mp3SampleSourceTest, ABlockThatCannotBeDecodedIsSilenceAndLoggedOnce) {
    const std::string logPath = ScratchFolder().string() + "/fail.log";
    CKLogFile log(Utf8ToUtf16(logPath).c_str());
    ASSERT_EQ(log.Open(), S_OK);
    CKLogFile::SetProcessLog(&log);

    PcmBuffer whole;
    std::string error;
    ASSERT_EQ(Mp3Decoder::DecodeFile(TestTones::Path("longcbr.mp3"), whole, error), S_OK);
    const int64_t frames = whole.Frames();
    const int64_t block = Mp3SampleSource::kBlockFrames;
    std::vector<uint64_t> fingerprints;
    for (int64_t first = 0; first < frames; first += block) {
        const int64_t n = std::min(block, frames - first);
        const bool spoiled = first > frames / 2;
        fingerprints.push_back(Mp3SampleSource::Fingerprint(Copy(whole, first, n).data(), n) ^
                               (spoiled ? 1u : 0u));
    }
    const std::vector<char> file = ReadAll(TestTones::Path("longcbr.mp3"));
    const PcmBuffer broken(std::make_shared<Mp3SampleSource>(
        std::vector<unsigned char>(file.begin(), file.end()), frames, std::move(fingerprints)));
    ASSERT_EQ(broken.Frames(), frames);

    const int64_t late = (frames / 2 / block + 2) * block;
    std::thread([&] { Copy(broken, late, 1000); }).join();
    EXPECT_TRUE(Same(Copy(broken, late, 1000), std::vector<float>(2000, 0.0f)));
    EXPECT_TRUE(Same(Copy(broken, 10000, 5000), Copy(whole, 10000, 5000)));
    EXPECT_TRUE(Same(Copy(broken, late + 3 * block, 1000), std::vector<float>(2000, 0.0f)));
    EXPECT_TRUE(Same(Copy(broken, block * 3 - 10, 20), Copy(whole, block * 3 - 10, 20)));
    CKLogFile::SetProcessLog(nullptr);
    log.Close();

    std::ifstream in(logPath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    const std::string logged = Utf16ToUtf8(text);
    const std::string line = "Couldn't decode the music at ";
    const size_t at = logged.find(line);
    ASSERT_NE(at, std::string::npos) << logged;
    EXPECT_EQ(logged.find(line, at + 1), std::string::npos) << logged;
    EXPECT_NE(logged.find("that part plays as silence"), std::string::npos) << logged;
}

/*
 * Feeds small text files to a beat loader and checks the resulting times and the test for whether
 * a moment falls just after a beat. The first line of a file is the beat count and the following
 * ones are sample positions, which become seconds at 44100 samples each. The fixture gives each
 * test a folder of its own and one loader object, so a test that loads twice also shows what the
 * second load does to the first one's beats.
 */
#include "Generic/CKSyncMaster.h"
#include "Generic/CKLogFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class CKSyncMasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder, so tests do not overwrite each other's beat.dat.
        m_dir = std::filesystem::temp_directory_path() /
                ("kvt_sync_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string Write(const std::string& text) {
        const std::string path = (m_dir / "beat.dat").string();
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The first argument is the file that is opened; the second is the name that appears in log
    // messages, as FailuresAreLogged shows.
    KResult Load(const std::string& text) {
        return m_sync.loadBeatInfoFromFile(Write(text).c_str(), "data/beat.dat");
    }

    std::filesystem::path m_dir;
    CKSyncMaster m_sync;
};

TEST_F(CKSyncMasterTest, ReadsSamplePositionsAsSeconds) {
    ASSERT_EQ(Load("3\n44100\n88200\n132300\n"), S_OK);
    ASSERT_EQ(m_sync.BeatCount(), 3);
    EXPECT_EQ(m_sync.BeatTime(0), 1.0f);
    EXPECT_EQ(m_sync.BeatTime(1), 2.0f);
    EXPECT_EQ(m_sync.BeatTime(2), 3.0f);
}

TEST_F(CKSyncMasterTest, RepeatsTheLastBeatWhenTheFileEndsEarly) {
    // Five beats are announced but only two follow, so beats 2 to 4 repeat 88200, which is 2
    // seconds.
    ASSERT_EQ(Load("5\n44100\n88200\n"), S_OK);
    ASSERT_EQ(m_sync.BeatCount(), 5);
    EXPECT_EQ(m_sync.BeatTime(1), 2.0f);
    EXPECT_EQ(m_sync.BeatTime(2), 2.0f);
    EXPECT_EQ(m_sync.BeatTime(4), 2.0f);
}

TEST_F(CKSyncMasterTest, ParsesTheLeadingIntegerOfEachLine) {
    // Leading blanks, trailing text, a line without digits (0), an overlong number (saturated).
    ASSERT_EQ(Load("  4 beats\n\t22050xyz\nnone\n+44100\n99999999999999999999\n"), S_OK);
    ASSERT_EQ(m_sync.BeatCount(), 4);
    EXPECT_EQ(m_sync.BeatTime(0), 0.5f);
    EXPECT_EQ(m_sync.BeatTime(1), 0.0f);
    EXPECT_EQ(m_sync.BeatTime(2), 1.0f);
    // The overlong number is held at the largest int, giving a beat at about 48696 seconds.
    EXPECT_EQ(m_sync.BeatTime(3), 2147483647.0f / 44100.0f);
}

TEST_F(CKSyncMasterTest, LinesLongerThan63CharactersContinueOnTheNextRead) {
    // 63 characters fill the buffer; the rest of the line is read as the next beat.
    const std::string longLine = "44100" + std::string(58, ' ') + "88200\n";
    // The 5 digits and 58 blanks make exactly 63 characters, so the first read ends just before
    // 88200.
    ASSERT_EQ(Load("2\n" + longLine), S_OK);
    ASSERT_EQ(m_sync.BeatCount(), 2);
    EXPECT_EQ(m_sync.BeatTime(0), 1.0f);
    EXPECT_EQ(m_sync.BeatTime(1), 2.0f);
}

TEST_F(CKSyncMasterTest, RefusesImpossibleBeatCounts) {
    for (const char* text : {"-3\n44100\n", "2147483647\n44100\n", "99999999999\n1\n"}) {
        // Loads two good beats first, so the zero count below proves that a refused file also
        // discards the earlier beats.
        ASSERT_EQ(Load("2\n44100\n88200\n"), S_OK);
        EXPECT_EQ(Load(text), E_FAIL) << text;
        EXPECT_EQ(m_sync.BeatCount(), 0) << text;
        // With the beat at 1 second still present, 1.04 would be a hit.
        EXPECT_FALSE(m_sync.checkBeat(nullptr, 1.04f, 0.08f));
    }
}

TEST_F(CKSyncMasterTest, MissingFileLeavesNoBeats) {
    EXPECT_EQ(m_sync.loadBeatInfoFromFile((m_dir / "none.dat").string().c_str(), "data/beat.dat"),
              E_FAIL);
    EXPECT_EQ(m_sync.BeatCount(), 0);
    float pulse = 0.0f;
    // A miss leaves the caller's pulse untouched.
    EXPECT_FALSE(m_sync.checkBeat(&pulse, 1.0f, 0.08f));
    EXPECT_EQ(pulse, 0.0f);
    EXPECT_EQ(Load(""), S_OK); // an empty file holds no beats
    EXPECT_EQ(m_sync.BeatCount(), 0);
}

// The log as UTF-8 text, after its byte-order mark.
std::string LogText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::u16string wide;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
    return CKWString(wide.c_str()).ToUtf8();
}

TEST_F(CKSyncMasterTest, FailuresAreLogged) {
    // The log lives in the test's folder, so TearDown removes it too.
    const std::string logPath = (m_dir / "sync.log").string();
    CKLogFile log(CKWString::FromUtf8(logPath).c_str());
    log.Open();
    CKLogFile::SetProcessLog(&log);
    m_sync.loadBeatInfoFromFile((m_dir / "none.dat").string().c_str(), "data/beat.dat");
    Load("-1\n");
    CKLogFile::SetProcessLog(nullptr);
    log.Close();
    const std::string text = LogText(logPath);
    EXPECT_NE(text.find("Couldn't load beat data from file: data/beat.dat\r\n"), std::string::npos)
        << text;
    // The search stops before the line number, which changes whenever the loader's source is
    // edited.
    EXPECT_NE(text.find(" -- (Func CKSyncMaster::loadBeatInfoFromFile on Line "),
              std::string::npos);
    EXPECT_NE(text.find("Impossible beat count -1 in beat data file: data/beat.dat"),
              std::string::npos)
        << text;
}

TEST_F(CKSyncMasterTest, CheckBeatWindows) {
    ASSERT_EQ(Load("2\n44100\n88200\n"), S_OK);
    struct Case {
        float t;
        bool hit;
        float pulse;
    };
    // The pulse falls from 1 at the beat to 0 at the end of the window: 0.04 after the beat with a
    // width of 0.08 gives 0.5, and 0.02 gives 0.75. Both ends are excluded, so 1.0 and 1.08 miss,
    // and the pulse keeps its starting -1.
    for (const Case c : {Case{1.04f, true, 0.5f}, Case{1.0f, false, -1.0f},
                         Case{1.08f, false, -1.0f}, Case{0.5f, false, -1.0f},
                         Case{2.02f, true, 0.75f}, Case{1.001f, true, 1.0f - 0.001f / 0.08f}}) {
        float pulse = -1.0f;
        EXPECT_EQ(m_sync.checkBeat(&pulse, c.t, 0.08f), c.hit) << c.t;
        EXPECT_NEAR(pulse, c.pulse, 1e-5f) << c.t;
        // The pulse pointer is optional, and leaving it out must not change the answer.
        EXPECT_EQ(m_sync.checkBeat(nullptr, c.t, 0.08f), c.hit) << c.t;
    }
}

TEST_F(CKSyncMasterTest, CheckBeatReturnsTheEarliestBeatInTheWindow) {
    ASSERT_EQ(Load("2\n44100\n45423\n"), S_OK); // 1 s and 1.03 s
    float pulse = 0.0f;
    EXPECT_TRUE(m_sync.checkBeat(&pulse, 1.04f, 0.08f));
    // Both beats lie within 0.08 before 1.04. The earlier gives 1 - 0.04 / 0.08 = 0.5, while the
    // later one would give 0.875.
    EXPECT_NEAR(pulse, 0.5f, 1e-5f);
}

} // namespace

/*
 * Writes small beat files, loads them into a CKSyncMaster and checks the beat times, the answers
 * of checkBeat or the logged message. A beat file is a count followed by one sample position per
 * line, and 44100 samples make one second. The fixture gives each test a folder of its own and one
 * CKSyncMaster that is reused between loads, so a test can also show that a refused file clears
 * the beats loaded before it. Messages are read back by making a temporary CKLogFile the process
 * log during a load.
 */
#include "Generic/CKSyncMaster.h"
#include "Generic/CKLogFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace {

// The log as UTF-8 text, after its byte-order mark.
std::string LogText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::u16string wide;
    // Skips the two mark bytes without checking them, then joins the pairs low byte first.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
    return CKWString(wide.c_str()).ToUtf8();
}

class CKSyncMasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder's, so two tests never share one.
        m_dir = std::filesystem::temp_directory_path() /
                ("kvt_sync_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string Write(const std::string& text) {
        const std::string path = (m_dir / "beat.dat").string();
        // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
        // closed before its path is handed out. Each call replaces the previous text.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    KResult Load(const std::string& text) {
        // The first path is the one opened, the second the name that messages show. That is why
        // the tests look for data/beat.dat although no such file is made.
        return m_sync.loadBeatInfoFromFile(Write(text).c_str(), "data/beat.dat");
    }
    // Loads the text with a log of its own, which it returns.
    std::string LoadLogged(const std::string& text) {
        const std::string logPath = (m_dir / "load.log").string();
        CKLogFile log(CKWString::FromUtf8(logPath).c_str());
        log.Open();
        CKLogFile::SetProcessLog(&log);
        // The result is dropped, so callers judge the load by the beat count and the returned
        // text.
        Load(text);
        // Unregistered before the log is closed and read. The next call replaces the file, so the
        // returned text covers one load only.
        CKLogFile::SetProcessLog(nullptr);
        log.Close();
        return LogText(logPath);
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

TEST_F(CKSyncMasterTest, BlanksAroundNumbersAndAtTheEndAreAllowed) {
    // Covers leading blanks, a tab, both kinds of line end, a plus sign, blank lines after the
    // last beat and the largest unsigned 32-bit position.
    ASSERT_EQ(Load("  3 \r\n\t22050\r\n+44100\n4294967295  \n\n  \n"), S_OK);
    ASSERT_EQ(m_sync.BeatCount(), 3);
    EXPECT_EQ(m_sync.BeatTime(0), 0.5f);
    EXPECT_EQ(m_sync.BeatTime(1), 1.0f);
    EXPECT_EQ(m_sync.BeatTime(2), 4294967295.0f / 44100.0f);
    // Equal neighbours are in order, and a last line may go without its line end.
    ASSERT_EQ(Load("2\n44100\n44100"), S_OK);
    EXPECT_EQ(m_sync.BeatCount(), 2);
}

TEST_F(CKSyncMasterTest, RefusesWhatIsNotABeatFileAsAWhole) {
    // 5 digits, 58 blanks and 5 digits make 68 characters. A reader that cut lines at 63 would see
    // 44100 and then 88200 as two good lines, so after a count of 2 the file would pass unnoticed.
    const std::string longLine = "44100" + std::string(58, ' ') + "88200\n";
    std::string cutInHalf = "6\n";
    std::string overwritten = "6\n";
    for (int i = 1; i <= 6; ++i) {
        cutInHalf += std::to_string(i * 44100) + "\n";
        overwritten +=
            i == 3 ? std::string("\x17\xe2\x01\xff\0q\n", 7) : std::to_string(i * 44100) + "\n";
    }
    // The text is 42 bytes long, so 21 remain: the count line and the lines of 44100, 88200 and
    // 132300. The cut falls on a line end, so only the count can give it away.
    cutInHalf.resize(cutInHalf.size() / 2);
    // The file, and what the log says is wrong with it.
    const std::pair<std::string, std::string> cases[] = {
        {"5\n44100\n88200\n", "Only 2 of 5 beats"},
        {"2\n44100\n88200\n132300\n", "More beats than the count of 2 on line 4"},
        {"2\n44100\n-5\n", "Impossible sample position on line 3"},
        {"2\n44100\n4294967296\n", "Impossible sample position on line 3"},
        {"2\n12abc\n44100\n", "Not a sample position on line 2"},
        {"2\n44100\n\n", "Not a sample position on line 3"},
        {"2\n88200\n44100\n", "Beat out of order on line 3"},
        {longLine, "Line longer than 63 characters on line 1"},
        {"2\n" + longLine, "Line longer than 63 characters on line 2"},
        {"beats\n44100\n", "No beat count on line 1"},
        {cutInHalf, "Only 3 of 6 beats"},
        {overwritten, "Not a sample position on line 4"},
        {std::string("2\n44100\n88\0"
                     "200\n",
                     14),
         "Not a sample position on line 3"},
    };
    for (const auto& [text, logged] : cases) {
        // A good load comes first, so the zero count below shows that the refused file also
        // removed the old beats.
        ASSERT_EQ(Load("2\n44100\n88200\n"), S_OK);
        const std::string log = LoadLogged(text);
        EXPECT_EQ(m_sync.BeatCount(), 0) << text;
        // With those old beats this time would be a hit, 0.04 s after the beat at 1 s.
        EXPECT_FALSE(m_sync.checkBeat(nullptr, 1.04f, 0.08f)) << text;
        EXPECT_NE(log.find(logged + " in beat data file: data/beat.dat\r\n"), std::string::npos)
            << text << "\n"
            << log;
    }
}

TEST_F(CKSyncMasterTest, RefusesImpossibleBeatCounts) {
    // A negative count, the largest signed 32-bit value with a single beat behind it, and a number
    // too big for 32 bits.
    for (const char* text : {"-3\n44100\n", "2147483647\n44100\n", "99999999999\n1\n"}) {
        ASSERT_EQ(Load("2\n44100\n88200\n"), S_OK);
        EXPECT_EQ(Load(text), E_FAIL) << text;
        EXPECT_EQ(m_sync.BeatCount(), 0) << text;
        EXPECT_FALSE(m_sync.checkBeat(nullptr, 1.04f, 0.08f));
    }
}

TEST_F(CKSyncMasterTest, MissingFileLeavesNoBeats) {
    EXPECT_EQ(m_sync.loadBeatInfoFromFile((m_dir / "none.dat").string().c_str(), "data/beat.dat"),
              E_FAIL);
    EXPECT_EQ(m_sync.BeatCount(), 0);
    float pulse = 0.0f;
    EXPECT_FALSE(m_sync.checkBeat(&pulse, 1.0f, 0.08f));
    EXPECT_EQ(pulse, 0.0f);
    EXPECT_EQ(Load(""), S_OK); // an empty file holds no beats
    EXPECT_EQ(m_sync.BeatCount(), 0);
}

TEST_F(CKSyncMasterTest, FailuresAreLogged) {
    const std::string logPath = (m_dir / "sync.log").string();
    CKLogFile log(CKWString::FromUtf8(logPath).c_str());
    log.Open();
    CKLogFile::SetProcessLog(&log);
    // Two failures go into one log: a file that cannot be opened, then a count below zero.
    m_sync.loadBeatInfoFromFile((m_dir / "none.dat").string().c_str(), "data/beat.dat");
    Load("-1\n");
    CKLogFile::SetProcessLog(nullptr);
    log.Close();
    const std::string text = LogText(logPath);
    EXPECT_NE(text.find("Couldn't load beat data from file: data/beat.dat\r\n"), std::string::npos)
        << text;
    // Stops before the line number, so edits to the loader do not break the test.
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
    // On a hit the pulse falls from 1 at the beat towards 0 at the window's end: 1 - (t - beat) /
    // window. At 1.04 that is 1 - 0.04 / 0.08 = 0.5, and at 2.02 it is 0.75. The beat's own
    // moment, 1.0, and the window's end, 1.08, are both misses.
    for (const Case c : {Case{1.04f, true, 0.5f}, Case{1.0f, false, -1.0f},
                         Case{1.08f, false, -1.0f}, Case{0.5f, false, -1.0f},
                         Case{2.02f, true, 0.75f}, Case{1.001f, true, 1.0f - 0.001f / 0.08f}}) {
        // No hit gives a negative pulse, so a value still at -1 shows that a miss leaves the
        // caller's variable alone.
        float pulse = -1.0f;
        EXPECT_EQ(m_sync.checkBeat(&pulse, c.t, 0.08f), c.hit) << c.t;
        EXPECT_NEAR(pulse, c.pulse, 1e-5f) << c.t;
        // The pulse pointer may be null, and the answer must not change.
        EXPECT_EQ(m_sync.checkBeat(nullptr, c.t, 0.08f), c.hit) << c.t;
    }
}

TEST_F(CKSyncMasterTest, CheckBeatReturnsTheEarliestBeatInTheWindow) {
    ASSERT_EQ(Load("2\n44100\n45423\n"), S_OK); // 1 s and 1.03 s
    float pulse = 0.0f;
    EXPECT_TRUE(m_sync.checkBeat(&pulse, 1.04f, 0.08f));
    // Both beats lie inside the window at 1.04. The one at 1 s gives 0.5, while the later one
    // would give 1 - 0.01 / 0.08 = 0.875.
    EXPECT_NEAR(pulse, 0.5f, 1e-5f);
}

} // namespace

/*
 * Runs real log sessions on disk and compares the files with what was logged. A typical test opens
 * a CKLogFile, sends lines to it directly or through LogError and the process log, closes it, then
 * reads the file back and matches it against a regular expression for a session. The process log
 * and the message box handler are static, so the fixture sets the handler before a test and clears
 * both afterwards. A log has to be open before lines reach its file, and the tests remove the
 * files they made at their end.
 */
#include "Generic/CKLogFile.h"
#include "Generic/FilePath.h"
#include "TestText.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Regular expression source, not literal text. It ends in a space, so a message follows it
// directly; the session lines begin with another space and so have two after the time.
const char* const kStamp = R"(\d\d:\d\d:\d\d )";

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's text after its byte-order mark, as UTF-8; fails the test when the mark is missing.
std::string ReadLog(const std::string& path) {
    std::string bytes = ReadBytes(path);
    EXPECT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(bytes.size() % 2, 0u);
    std::u16string text;
    // Starts past the two mark bytes and joins each pair low byte first, so 41 00 gives 0x0041.
    // The unsigned casts matter where char is signed: E9 would otherwise widen to 0xFFE9 and spoil
    // the high byte.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    return CKWString(text.c_str()).ToUtf8();
}

// The pattern covers the file from first to last byte, so a leftover or a second session fails the
// match. The middle is pasted in as regular expression source: its special characters must be
// escaped and it must bring its own line ends.
std::string SessionPattern(const std::string& middle) {
    return std::string("^") + kStamp + " New Logging Session started\r\n" + middle + kStamp +
           " Logging Session has ended\r\n$";
}

// The handler is a plain function pointer with no context argument, so it reports through globals.
// Only the counter is reset for each test; the title and text mean something only once the counter
// has risen.
std::u16string g_title;
std::u16string g_text;
int g_messages = 0;
void RecordMessage(const char16_t* title, const char16_t* text) {
    g_title = title;
    g_text = text;
    ++g_messages;
}

class CKLogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_messages = 0;
        CKLogFile::SetMessageBoxHandler(&RecordMessage);
    }
    // Both settings are static and would otherwise carry over into the next test.
    void TearDown() override {
        CKLogFile::SetMessageBoxHandler(nullptr);
        CKLogFile::SetProcessLog(nullptr);
    }
};

} // namespace

TEST_F(CKLogFileTest, OpenAndCloseWriteTwoStampedLines) {
    CKLogFile log(u"CKLogFileTest_session.log");
    ASSERT_EQ(log.Open(), S_OK);
    // The folder already ends in its separator, so the leaf name is appended as it is.
    const std::string path = ExecutableDirectory() + "CKLogFileTest_session.log";
    EXPECT_EQ(log.GetFileName().ToUtf8(), path);
    EXPECT_TRUE(log.IsOpen());
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    EXPECT_TRUE(std::regex_match(ReadLog(path), std::regex(SessionPattern(""))));
    EXPECT_EQ(g_messages, 0);
    fs::remove(path);
}

TEST_F(CKLogFileTest, LogErrorWritesMessageThenPlace) {
    CKLogFile log(u"CKLogFileTest_error.log");
    ASSERT_EQ(log.Open(), S_OK);
    CKLogFile::SetProcessLog(&log);
    // Has to stay directly above the macro call, since the expected text holds that call's line
    // number. A line put between the two breaks the match.
    const int line = __LINE__ + 1;
    KVT_LOG_ERROR(u"CKD3DTexture::LoadTextureFromFile", u"Couldn't load image file: images\\a.tga");
    // The percent sign must come out unchanged, which shows that the message is not used as a
    // format string. This call also passes a CKWString where the others pass a plain pointer.
    LogError(u"F", CKWString(u"100% sure"), "Engine/CKD3DTexture.cpp", 52);
    // Affects the line written next, but the closing session line still carries its stamp, as the
    // expected pattern shows.
    log.SetTimeStamps(false);
    log.Write(u"unstamped");
    log.Close();
    LogError(u"After", u"closed", "x.cpp", 1); // nothing: the file is closed
    CKLogFile::SetProcessLog(nullptr);
    LogError(u"None", u"no log", "x.cpp", 1);

    const std::string path = log.GetFileName().ToUtf8();
    // An error takes two lines, message then place, each with a stamp of its own. In the raw
    // strings a doubled backslash matches the single one in the logged path.
    const std::string middle =
        std::string(kStamp) + R"(Couldn't load image file: images\\a\.tga)" + "\r\n" + kStamp +
        R"( -- \(Func CKD3DTexture::LoadTextureFromFile on Line )" + std::to_string(line) +
        R"( in tests/Generic/CKLogFileTest\.cpp\))" + "\r\n" + kStamp + "100% sure\r\n" + kStamp +
        R"( -- \(Func F on Line 52 in Engine/CKD3DTexture\.cpp\))" + "\r\nunstamped\r\n";
    EXPECT_TRUE(std::regex_match(ReadLog(path), std::regex(SessionPattern(middle))))
        << ReadLog(path);
    fs::remove(path);
}

// A lambda has to be free of captures to become a function pointer, so the shown texts are
// collected here.
std::vector<std::u16string> g_shownErrors;

TEST_F(CKLogFileTest, OnlyTheFirstErrorReachesTheFirstErrorHandler) {
    CKLogFile log(u"CKLogFileTest_first.log");
    ASSERT_EQ(log.Open(), S_OK);
    CKLogFile::SetProcessLog(&log);
    g_shownErrors.clear();
    log.SetFirstErrorHandler([](const char16_t* text) { g_shownErrors.emplace_back(text); });
    // A notice is logged but is no failure to show.
    LogNotice(u"F", u"notice", "x.cpp", 1);
    // This error uses the handler up: the second one is logged without being shown, and taking the
    // handler afterwards yields null.
    LogError(u"F", u"first", "x.cpp", 2);
    LogError(u"F", u"second", "x.cpp", 3);
    EXPECT_EQ(g_shownErrors, std::vector<std::u16string>{u"first"});
    // Read while the log is still open, so the notice must already be on disk.
    EXPECT_NE(ReadLog(log.GetFileName().ToUtf8()).find("notice"), std::string::npos);
    EXPECT_EQ(log.TakeFirstErrorHandler(), nullptr);
    CKLogFile::SetProcessLog(nullptr);
    log.Close();
    fs::remove(log.GetFileName().ToUtf8());
}

std::vector<std::string> g_echoed;

// What the file gets, line for line, without the line end: the log a browser shows in its
// console is the one the file holds.
TEST_F(CKLogFileTest, TheEchoGetsEveryLineAsTheFileHasIt) {
    CKLogFile log(u"CKLogFileTest_echo.log");
    g_echoed.clear();
    // Set before the log is opened, because the line that starts the session must be echoed too.
    log.SetEchoHandler([](const char16_t* line) { g_echoed.push_back(CKWString(line).ToUtf8()); });
    ASSERT_EQ(log.Open(), S_OK);
    CKLogFile::SetProcessLog(&log);
    LogError(u"F", u"failed", "x.cpp", 7);
    log.SetTimeStamps(false);
    log.Write(u"plain");
    log.Close();
    CKLogFile::SetProcessLog(nullptr);
    std::string joined;
    for (const std::string& line : g_echoed) {
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        // Puts back the line end that the echo leaves out, so that the joined text can be compared
        // with the whole file.
        joined += line + "\r\n";
    }
    // The session start, two lines for the error, the plain line and the session end.
    EXPECT_EQ(g_echoed.size(), 5u);
    EXPECT_EQ(joined, ReadLog(log.GetFileName().ToUtf8()));
    fs::remove(log.GetFileName().ToUtf8());
}

TEST_F(CKLogFileTest, EmptyNameIsMadeFromUtcTime) {
    CKLogFile log(u"");
    log.SetNamePrefix(u"CKLogFileTest_utc_");
    // The name holds whole seconds, so the clock is read on both sides of the opening and the time
    // in the name must lie between the two readings, ends included.
    std::time_t before = std::time(nullptr);
    ASSERT_EQ(log.Open(), S_OK);
    std::time_t after = std::time(nullptr);
    log.Close();
    const std::string name = log.GetFileName().ToUtf8();
    std::smatch m;
    const std::string folder = ExecutableDirectory();
    ASSERT_EQ(name.substr(0, folder.size()), folder);
    const std::string leaf = name.substr(folder.size());
    ASSERT_TRUE(std::regex_match(
        leaf, m,
        std::regex(R"(CKLogFileTest_utc_(\d{4})_(\d\d)_(\d\d)_(\d\d)_(\d\d)_(\d\d)\.log)")))
        << leaf;
    // The tm structure counts years from 1900 and months from 0, so 2024_03 in the name becomes
    // 124 and 2.
    std::tm utc{};
    utc.tm_year = std::stoi(m[1]) - 1900;
    utc.tm_mon = std::stoi(m[2]) - 1;
    utc.tm_mday = std::stoi(m[3]);
    utc.tm_hour = std::stoi(m[4]);
    utc.tm_min = std::stoi(m[5]);
    utc.tm_sec = std::stoi(m[6]);
    // Reads the fields as UTC. With mktime they would be taken as local time, and the bounds would
    // fail in other time zones.
    std::time_t named = timegm(&utc);
    EXPECT_GE(named, before);
    EXPECT_LE(named, after);
    EXPECT_TRUE(std::regex_match(ReadLog(name), std::regex(SessionPattern(""))));
    fs::remove(name);
}

TEST_F(CKLogFileTest, SecondOpenReplacesTheFile) {
    const std::string path = ExecutableDirectory() + "CKLogFileTest_replace.log";
    {
        std::ofstream old(path, std::ios::binary);
        // Far longer than the session that follows, so old bytes would remain at the end if the
        // file were overwritten without being cut.
        old << std::string(5000, 'x');
    }
    for (int run = 0; run < 2; ++run) {
        // Not closed by hand: the destructor has to write the closing line that the pattern asks
        // for. The second run must also drop the first run's session.
        CKLogFile log(u"CKLogFileTest_replace.log");
        ASSERT_EQ(log.Open(), S_OK);
        log.Write(u"only line");
    }
    const std::string middle = std::string(kStamp) + "only line\r\n";
    EXPECT_TRUE(std::regex_match(ReadLog(path), std::regex(SessionPattern(middle))));

    // Reopening the same object closes its first session before replacing the file.
    CKLogFile log(u"CKLogFileTest_replace.log");
    ASSERT_EQ(log.Open(), S_OK);
    ASSERT_EQ(log.Open(), S_OK);
    log.Close();
    EXPECT_TRUE(std::regex_match(ReadLog(path), std::regex(SessionPattern(""))));
    fs::remove(path);
}

TEST_F(CKLogFileTest, NameWithoutFolderLandsBesideTheExecutable) {
    const fs::path previous = fs::current_path();
    const fs::path elsewhere = fs::temp_directory_path();
    // Makes the working folder differ from the executable's, so that the test can tell which of
    // them a bare name is resolved against.
    fs::current_path(elsewhere);
    // The mode of a new file depends on the process mask, so it is fixed here: 0666 without the
    // bits of 022 gives 0644. The old mask is put back right after the opening.
    mode_t mask = umask(022);
    CKLogFile log(u"CKLogFileTest_beside.log");
    ASSERT_EQ(log.Open(), S_OK);
    umask(mask);
    fs::current_path(previous);
    const std::string path = ExecutableDirectory() + "CKLogFileTest_beside.log";
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u); // others may read it while it is being written
    // Each line is in the file as soon as it is written.
    log.Write(u"now");
    // The end anchor holds only because the log is still open; closing it would add another line
    // after this one.
    EXPECT_TRUE(std::regex_search(ReadLog(path), std::regex(std::string(kStamp) + "now\r\n$")));
    log.Close();
    EXPECT_FALSE(fs::exists(elsewhere / "CKLogFileTest_beside.log"));
    fs::remove(path);
}

TEST_F(CKLogFileTest, NameWithFolderIsUsedAsGiven) {
    // The process id keeps test programs that run at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("kvt_log_" + std::to_string(getpid()));
    fs::create_directories(folder / "sub");
    // Written with backslashes, yet it must reach b.log inside the real sub folder, so they have
    // to work as separators here.
    const std::u16string back =
        CKWString::FromUtf8(folder.string()).c_str() + std::u16string(u"\\sub\\b.log");
    const std::u16string forward =
        CKWString::FromUtf8(folder.string()).c_str() + std::u16string(u"/f.log");
    for (const std::u16string& name : {back, forward}) {
        CKLogFile log(name.c_str());
        ASSERT_EQ(log.Open(), S_OK) << U8(name.c_str());
        log.Close();
    }
    EXPECT_TRUE(std::regex_match(ReadLog((folder / "sub" / "b.log").string()),
                                 std::regex(SessionPattern(""))));
    EXPECT_TRUE(fs::exists(folder / "f.log"));
    fs::remove_all(folder);
}

TEST_F(CKLogFileTest, UncreatableFileSwitchesLoggingOff) {
    CKLogFile log(u"/nonexistent-kvt-folder/x.log");
    EXPECT_EQ(log.Open(), E_FAIL);
    EXPECT_EQ(g_messages, 1);
    EXPECT_EQ(g_title, u"Logfile error");
    // The text of the box, then the file tried and why it could not be made.
    EXPECT_EQ(g_text, u"Could not create requested logfile!\nLogging disabled.\n"
                      u"/nonexistent-kvt-folder/x.log: No such file or directory");
    EXPECT_FALSE(log.IsOpen());
    CKLogFile::SetProcessLog(&log);
    // After the failed opening, writing, logging and closing must all do nothing, and no second
    // message box may appear.
    log.Write(u"dropped");
    LogError(u"F", u"dropped", "x.cpp", 1);
    log.Close();
    EXPECT_EQ(g_messages, 1);
}

TEST_F(CKLogFileTest, DestroyedLogIsNoLongerTheProcessLog) {
    {
        // Never opened: being destroyed is enough to unregister it. Otherwise the process log
        // would point at a dead object and the LogError below would use it.
        CKLogFile log(u"CKLogFileTest_gone.log");
        CKLogFile::SetProcessLog(&log);
    }
    EXPECT_EQ(CKLogFile::GetProcessLog(), nullptr);
    LogError(u"F", u"nothing to write to", "x.cpp", 1);
}

// The launcher's memory: its file read back whole or not at all, and remembered choices shown on
// lists that may have changed since.
#include "Application/CKLauncherChoices.h"
#include "Generic/CKLogFile.h"
#include "tests/Application/LauncherTestAdapters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The tests below search the encoded form of these exact values, such as "mute=1" and
// "1920x1080x60", and expect them on the lists of TwoAdapters, so a value changed here must be
// changed there too.
sLauncherChoices Remembered() {
    sLauncherChoices choices;
    choices.device = "Display B";
    choices.mode = {1920, 1080, 60};
    choices.anisotropy = 4;
    choices.quality = "+3 Insane";
    choices.windowed = 1;
    choices.verticalSync = VSYNC_OFF;
    choices.referenceDevice = 0;
    choices.mute = 1;
    choices.loop = 1;
    return choices;
}

using kvt_test::TwoAdapters;

TEST(CKLauncherChoicesTest, TheFileReadsBackWhatWasWritten) {
    sLauncherChoices read;
    std::string reason;
    ASSERT_TRUE(DecodeLauncherChoices(EncodeLauncherChoices(Remembered()), read, reason)) << reason;
    EXPECT_EQ(read, Remembered());
    // A display that gives no refresh rate (a virtual one).
    sLauncherChoices rateless = Remembered();
    // A refresh rate of 0 is a valid value, unlike a width of 0 or a rate of -1, which the next
    // test expects to be refused.
    rateless.mode = {1280, 720, 0};
    ASSERT_TRUE(DecodeLauncherChoices(EncodeLauncherChoices(rateless), read, reason)) << reason;
    EXPECT_EQ(read, rateless);
}

// Text that is not a whole choices file changes nothing and says why.
TEST(CKLauncherChoicesTest, AFileThatIsNotWholeIsRefusedWithItsReason) {
    const std::string whole = EncodeLauncherChoices(Remembered());
    // Swaps the first occurrence of one piece of the valid text. If the piece is not there, find
    // gives npos and replace throws, so a renamed key fails the test instead of leaving a case
    // that changes nothing.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = whole;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Each text has one fault, except the empty one, where every key is missing and the first one
    // looked for, "device", is named.
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {"", "\"device\" is missing"},
        {whole.substr(0, whole.find("loop=")), "\"loop\" is missing"},
        {whole + "mute=0\n", "\"mute\" is given twice"},
        {with("mute=1", "mute"), "line 9 is not key=value"},
        {with("mute=1", "mute=2"), "\"mute\" has a value it cannot have"},
        {with("vsync=0", "vsync=-1"), "\"vsync\" has a value it cannot have"},
        {with("1920x1080x60", "1920x1080"), "\"resolution\" has a value it cannot have"},
        {with("1920x1080x60", "0x1080x60"), "\"resolution\" has a value it cannot have"},
        {with("1920x1080x60", "1920x1080x-1"), "\"resolution\" has a value it cannot have"},
        {with("1920x1080x60", "1920x1080x60hz"), "\"resolution\" has a value it cannot have"},
        {with("anisotropy=4", "anisotropy=four"), "\"anisotropy\" has a value it cannot have"},
        {with("windowed=1", "windowed=99999999999"), "\"windowed\" has a value it cannot have"},
    };
    for (const auto& c : cases) {
        sLauncherChoices read = Remembered();
        // The decoder gets a record that already holds a value found in none of the texts, so a
        // device name copied before the fault was noticed would show.
        read.device = "untouched";
        std::string reason;
        EXPECT_FALSE(DecodeLauncherChoices(c.text, read, reason)) << c.text;
        EXPECT_EQ(reason, c.reason) << c.text;
        EXPECT_EQ(read.device, "untouched");
    }
    // Windows line ends and keys of a later version are taken.
    std::string crlf;
    // Every line now ends in "\r\n", so a decoder that kept the "\r" would see "1\r" as the value
    // of mute and refuse it. The added key is unknown and must be skipped, not refused.
    for (char c : whole + "later=thing\n") {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    sLauncherChoices read;
    std::string reason;
    EXPECT_TRUE(DecodeLauncherChoices(crlf, read, reason)) << reason;
    EXPECT_EQ(read, Remembered());
}

// Each remembered choice the lists still hold is shown; one they lost keeps its default.
TEST(CKLauncherChoicesTest, RememberedChoicesFallBackOneByOne) {
    CKLauncher launcher;
    ASSERT_EQ(launcher.Fill(TwoAdapters()), S_OK);
    // The positions returned count in the launcher's lists as they stand after this call, which is
    // why the texts are looked up only afterwards.
    CKLauncher::sControls shown = LauncherControlsFor(launcher, Remembered());
    EXPECT_EQ(shown.device, 1);
    EXPECT_EQ(shown.resolution, 2);
    EXPECT_EQ(launcher.GetResolutionList()[shown.resolution].ToUtf8(), "1920x1080x60hz");
    EXPECT_EQ(launcher.GetAnisotropyList()[shown.anisotropy].ToUtf8(), "4x");
    EXPECT_EQ(shown.quality, 5);
    EXPECT_EQ(shown.verticalSync, VSYNC_OFF);
    EXPECT_EQ(shown.mute, 1);
    EXPECT_EQ(shown.loop, 1);
    // Read back at OK it is what was remembered.
    sDisplaySettings settings;
    ASSERT_EQ(launcher.Finish(CKLauncher::eOutcome::ACCEPTED, shown, settings), S_OK);
    // The second adapter sits at position 1 but its own number is 2, and it is that number the
    // settings carry.
    EXPECT_EQ(settings.adapter, 2);
    EXPECT_EQ(LauncherChoicesAt(launcher, shown, settings), Remembered());

    // Device, mode, anisotropy and quality are all made unavailable at once while mute stays
    // valid, so the fallback has to be decided for each choice separately.
    sLauncherChoices gone = Remembered();
    gone.device = "Display C";
    gone.mode = {1280, 720, 60};
    gone.anisotropy = 32;
    gone.quality = "+4 Beyond";
    // A second launcher starts from freshly filled lists, so nothing selected in the first half
    // can influence the fallback.
    CKLauncher fresh;
    ASSERT_EQ(fresh.Fill(TwoAdapters()), S_OK);
    shown = LauncherControlsFor(fresh, gone);
    const CKLauncher::sControls& defaults = fresh.GetDefaults();
    EXPECT_EQ(shown.device, defaults.device);
    EXPECT_EQ(fresh.GetResolutionList()[shown.resolution].ToUtf8(), "1024x768x85hz");
    EXPECT_EQ(shown.anisotropy, defaults.anisotropy);
    EXPECT_EQ(shown.quality, defaults.quality);
    EXPECT_EQ(shown.mute, 1);
    // 3 lies between the levels 2x and 4x and matches neither. 1 << 30 is a true power of two but
    // far past the end of the list, so a position computed from it without a check against the
    // list would be out of range.
    for (int level : {3, 1 << 30}) {
        gone.anisotropy = level;
        EXPECT_EQ(LauncherControlsFor(fresh, gone).anisotropy, defaults.anisotropy) << level;
    }
}

TEST(CKLauncherChoicesTest, TheFileLiesInTheConfigFolder) {
    // The first argument counts only when it is an absolute path. A relative or empty one gives
    // way to ".config" under the home folder, and with neither there is no path at all, shown by
    // an empty string.
    EXPECT_EQ(ChooseLauncherChoicesFile("/cfg", "/home/u"), "/cfg/kvt/launcher.conf");
    EXPECT_EQ(ChooseLauncherChoicesFile("relative", "/home/u"),
              "/home/u/.config/kvt/launcher.conf");
    EXPECT_EQ(ChooseLauncherChoicesFile("", "/home/u"), "/home/u/.config/kvt/launcher.conf");
    EXPECT_EQ(ChooseLauncherChoicesFile("", ""), "");
}

// Kept in a folder made for it; a corrupt file offers the defaults with a line in the log.
TEST(CKLauncherChoicesTest, SavedLoadedAndACorruptFileIsLogged) {
    const fs::path folder =
        fs::temp_directory_path() / ("kvt_choices_" + std::to_string(::getpid()));
    // Clears what an aborted run with the same process id may have left, since the first load
    // below must find no file.
    fs::remove_all(folder);
    const std::string path = (folder / "kvt" / "launcher.conf").string();
    CKLogFile log(
        CKWString::FromUtf8((fs::temp_directory_path() / "kvt_choices.log").string()).c_str());
    log.SetTimeStamps(false);
    ASSERT_EQ(log.Open(), S_OK);
    // The load function is given no log, so its message can reach this file only through the
    // process-wide one.
    CKLogFile::SetProcessLog(&log);

    sLauncherChoices read;
    EXPECT_FALSE(LoadLauncherChoices(path, read)); // none yet, nothing to say
    ASSERT_TRUE(SaveLauncherChoices(path, Remembered()));
    // Neither folder existed before the save, which therefore had to create them. The mask drops
    // the special bits, leaving the access bits to be compared with owner-only access.
    EXPECT_EQ(fs::status(folder / "kvt").permissions() & fs::perms::all, fs::perms::owner_all);
    ASSERT_TRUE(LoadLauncherChoices(path, read));
    EXPECT_EQ(read, Remembered());
    // The temporary stream is destroyed at the end of the statement, which closes the file, so the
    // load on the next line sees the complete text.
    std::ofstream(path, std::ios::trunc) << "device=Display B\nresolution=garbage\n";
    EXPECT_FALSE(LoadLauncherChoices(path, read));

    // The process log points at a local object and must be detached before that object goes away.
    // Closing it then completes the file before it is read back.
    CKLogFile::SetProcessLog(nullptr);
    log.Close();
    std::ifstream in(log.GetFileName().ToUtf8(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    // Skips a two-byte mark and keeps the first byte of each pair, which turns little-endian
    // UTF-16 into plain text as long as the characters are ASCII.
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        text += bytes[i];
    }
    EXPECT_NE(text.find("The launcher's choices in " + path + " cannot be used"), std::string::npos)
        << text;
    // The very first load met a missing file, and this shows that it was not reported as a read
    // error.
    EXPECT_EQ(text.find("Couldn't read"), std::string::npos) << text;
    fs::remove(log.GetFileName().ToUtf8());
    fs::remove_all(folder);
}

} // namespace

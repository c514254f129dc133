/*
 * Feeds command lines to the console's interpreter and checks what it prints, what it returns and
 * what it changes in the music, the timeline, the slice list, the camera and the files on disk.
 * The fixture builds those objects and a context of pointers to them, which ExecuteCommand works
 * through; Run passes lines in and hands back only the console lines they added. A table of cases
 * fixes the exact replies, and the single tests look at the state behind them. Slice 0 is an
 * ordinary value in every fixture, so camera splines count from 1 and the first set takes slices 1
 * to 6.
 */
#include "Console/CommandInterpreter.h"
#include "Application/CKMusic.h"
#include "Console/CKConsole.h"
#include "Console/sDemoLink.h"
#include "Engine/CKCamera.h"
#include "Generic/CKLogFile.h"
#include "Generic/CKTimer.h"
#include "Generic/FilePath.h"
#include "Timeline/CKFxTimeLine.h"
#include "Timeline/CameraSplines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Lines = std::vector<std::string>;

// Stands in for the demo's statistics. Any topic but "timeline" fails without touching the output,
// which the interpreter turns into "-- Unknown constant: camera" in the reply table.
KResult FakeStats(CKDemo*, CKWString* out, const CKWString& topic) {
    if (!(topic == u"timeline"))
        return E_FAIL;
    *out = u"Timeline stats:\nTimeline stats done";
    return S_OK;
}

// Names no reload or watch function; ReloadAndWatchGoToTheDemo relies on that to get
// E_NOINTERFACE.
const sDemoLink kLink{nullptr, &FakeStats};

// A command context like the demo's: one ordinary value slice (index 0), a camera, a silent
// music of 100 s that does not move by itself, a timer at 183 beats per minute.
class CommandContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep the folders of parallel runs apart.
        m_folder = std::filesystem::temp_directory_path() /
                   ("kvt_cmd_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The name of a parameterised test contains a slash, such as "PrintsExactly/0", so this
        // can be two levels deep and create_directory would not do.
        std::filesystem::create_directories(m_folder);
        m_music.SetClock(Platform::AudioClock::Deterministic);
        m_music.SetFallbackLength(100.0f);
        // The file does not exist, so the fallback length stands in for the soundtrack's;
        // ResultsAndActions finds the same 100 s as the end of a newly created set.
        m_music.Load((m_folder / "no-such-soundtrack.mp3").string());
        m_timer.SetBeatsPerMinute(183);
        // Takes index 0 and is no camera spline. The tests use it to show that enable and disable
        // work on any slice, while "timeline add 0" brings nothing into the timeline view.
        auto* ordinary = new CKTimeLineSlice<float>();
        initValueSlice(&m_value, ordinary, &m_list, 0.0f, 10.0f, 0.0f, 1.0f, kSliceModeLinear);
        m_timeline.SetSliceList(&m_list);
        m_timeline.SetLength(100.0f);
        // The demo pointer is only a placeholder that the fakes ignore: it points at the fixture,
        // not at a CKDemo, and must not be dereferenced. The entries are positional, so they have
        // to follow the order of sCommandContext's members.
        m_context = {reinterpret_cast<CKDemo*>(this),
                     &m_console,
                     &m_music,
                     &m_timer,
                     &m_list,
                     &m_timeline,
                     &m_camera,
                     &kLink};
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // The text with $DIR standing for the test's folder.
    std::string Expanded(std::string text) const {
        // Only the first $DIR is replaced, so a line or a reply in the table can hold one at most.
        const std::size_t at = text.find("$DIR");
        if (at != std::string::npos)
            text.replace(at, 4, m_folder.string());
        return text;
    }

    // Runs the lines and returns what the console printed.
    Lines Run(const Lines& lines) {
        // The console keeps its earlier output, so the count taken here marks where this call's
        // replies begin. A test can therefore call Run several times and compare each result
        // alone. The return codes are dropped; tests that need them call ExecuteCommand
        // themselves.
        const std::int32_t before = m_console.OutputLines().GetCount();
        for (const std::string& line : lines)
            ExecuteCommand(CKWString::FromUtf8(Expanded(line)), &m_context);
        Lines printed;
        for (std::int32_t i = before; i < m_console.OutputLines().GetCount(); ++i)
            printed.push_back(m_console.OutputLines()[i].ToUtf8());
        return printed;
    }

    std::filesystem::path m_folder;
    float m_value = 0.0f;
    // Declared before m_timeline, which is given its address, so that it is destroyed after it.
    sSliceList m_list;
    CKConsole m_console;
    CKMusic m_music;
    CKTimer m_timer;
    CKFxTimeLine m_timeline;
    CKCamera m_camera;
    sCommandContext m_context;
};

// One row of the reply table: the timer's time in seconds, the lines run in order within one
// fixture, and everything the console must print for them together. The number of replies need not
// match the number of lines, as some commands print nothing and others several lines.
struct ReplyCase {
    float time;
    Lines lines;
    Lines replies;
};

// Has to stay above kReplyCases, which copies it while the file's globals are initialised in order
// of definition. The "help timeline" case cuts the text from "timeline <" onwards out of it.
const std::string kTimelineUsage =
    "-- Missing parameter. Usage: timeline <add/remove/clear/save/load/enable/disable/show> "
    "[slice id/set/filename] [set id]";
// Compared with the interpreter's own table in HelpListsEveryCommandWithItsUsage, so a changed
// usage line has to be changed here too.
const std::string kSplineUsage =
    "-- Missing parameter. Usage: spline <list/create/delete> <set/x/y/z/rx/ry/rz>";

// The replies are fixed to the letter, odd spelling and trailing spaces included. The rows also
// pin down the parsing: names are case-sensitive, exactly one space ends the command name ("echo
// two" prints " two"), and a doubled space before a parameter makes that parameter empty. Spline
// numbers are slice indices, and a set is laid out as rx, ry, rz, x, y, z: after "spline create x"
// takes slice 1, a set fills 2 to 7 and its x is slice 5, hence "1 5 ".
const std::vector<ReplyCase> kReplyCases = {
    // General commands.
    {0, {""}, {}},
    {0, {"foo"}, {"-- Unkown command: foo (help lists the commands)"}},
    {0, {"foo bar"}, {"-- Unkown command: foo (help lists the commands)"}},
    {0, {"Echo hi"}, {"-- Unkown command: Echo (help lists the commands)"}},
    {0, {"echo hello  world"}, {"hello  world"}},
    {0, {"echo  two"}, {" two"}},
    {0, {"echo 'a b' c"}, {"'a b' c"}},
    {0, {"echo"}, {"-- Missing parameter."}},
    {0, {"echo "}, {"-- Missing parameter."}},
    {0, {"'echo' x"}, {"-- Unkown command: echo (help lists the commands)"}},
    {0, {"stat"}, {"-- Missing parameter."}},
    {0, {"stat timeline"}, {"Timeline stats:\nTimeline stats done"}},
    {0, {"stat camera"}, {"-- Unknown constant: camera"}},
    {12.5f, {"time"}, {"12.5"}},
    {12.5f, {"time of day"}, {"12.5"}},
    {0, {"time"}, {"0"}},
    {20, {"beat"}, {"61"}},
    {10, {"beat"}, {"30"}},
    {10, {"beat 122"}, {}},
    {1e30f, {"beat"}, {"2147483647"}},
    // "timeline".
    {0, {"timeline"}, {kTimelineUsage}},
    {0, {"timeline foo"}, {"-- Unknown parameter: foo"}},
    {0, {"timeline  add set 0"}, {"-- Unknown parameter: "}},
    {0, {"timeline add"}, {kTimelineUsage}},
    {0, {"timeline add set"}, {kTimelineUsage}},
    {0, {"timeline add set abc"}, {"-- Given spline set is is not a number. "}},
    {0, {"timeline add set 1e3"}, {"-- Given spline set is is not a number. "}},
    {0, {"timeline add set 0"}, {"-- Loaded spline set. "}},
    {0, {"timeline add set -4"}, {"-- Loaded spline set. "}},
    {0, {"timeline add 0"}, {"-- Spline loaded. "}},
    {0, {"timeline add 99"}, {"-- Invalid argument. "}},
    {0, {"timeline add 99999999999999"}, {"-- Invalid argument. "}},
    {0, {"timeline remove"}, {kTimelineUsage}},
    {0, {"timeline remove set"}, {kTimelineUsage}},
    {0, {"timeline remove set 0"}, {"-- Requested spline set is not in timeline."}},
    {0, {"timeline remove 0"}, {"-- Requested spline is not in timeline."}},
    {0, {"timeline clear"}, {"-- Timeline cleared. "}},
    {0, {"timeline save"}, {kTimelineUsage}},
    {0, {"timeline load"}, {kTimelineUsage}},
    {0,
     {"timeline load $DIR/absent.dat"},
     {"-- Error loading timeline from $DIR/absent.dat: No such file or directory"}},
    {0,
     {"timeline save $DIR/no/such/folder.dat"},
     {"-- Error saving timeline to $DIR/no/such/folder.dat: No such file or directory"}},
    {0, {"timeline show", "timeline show"}, {}},
    {0, {"timeline enable"}, {kTimelineUsage}},
    {0, {"timeline enable set"}, {kTimelineUsage}},
    {0, {"timeline enable 0"}, {"-- Spline enabled."}},
    {0, {"timeline enable 1"}, {"-- Requested spline is not in timeline."}},
    {0, {"timeline enable set 0"}, {"-- Requested spline set is not in timeline."}},
    {0, {"timeline disable 0"}, {"-- Spline disabled."}},
    {0, {"timeline disable -1"}, {"-- Requested spline is not in timeline."}},
    {0, {"timeline disable set 3"}, {"-- Requested spline set is not in timeline."}},
    {0, {"timeline ADD 0"}, {"-- Unknown parameter: ADD"}},
    // "spline".
    {0, {"spline"}, {kSplineUsage}},
    {0, {"spline list"}, {kSplineUsage}},
    {0, {"spline list set"}, {"-- No spline sets defined. "}},
    {0, {"spline list x"}, {"No matching splines found."}},
    {0, {"spline list foo"}, {"-- Unknown parameter. foo"}},
    {0, {"spline create foo"}, {"-- Unknown parameter. foo"}},
    {0, {"spline delete set"}, {"-- Not implemented. "}},
    {0, {"spline foo bar"}, {"-- Not implemented. "}},
    {0,
     {"spline create set", "spline list set"},
     {"-- Created new spline set. ", "0: 1, 2, 3, 4, 5, 6"}},
    {0,
     {"spline create set", "spline create set", "spline list set"},
     {"-- Created new spline set. ", "-- Created new spline set. ", "0: 1, 2, 3, 4, 5, 6",
      "1: 7, 8, 9, 10, 11, 12"}},
    {0,
     {"spline create x", "spline create set", "spline list x"},
     {"-- Created new spline. ", "-- Created new spline set. ", "Listing 2 x-pos splines.",
      "1 5 "}},
    {0,
     {"spline create set", "spline list x", "spline list y", "spline list z", "spline list rx",
      "spline list ry", "spline list rz"},
     {"-- Created new spline set. ", "Listing 1 x-pos splines.", "4 ", "Listing 1 y-pos splines.",
      "5 ", "Listing 1 z-pos splines.", "6 ", "Listing 1 x-rot splines.", "1 ",
      "Listing 1 y-rot splines.", "2 ", "Listing 1 z-rot splines.", "3 "}},
    // Sequences over spline sets.
    {0,
     {"spline create set", "timeline add set 0", "timeline disable set 0", "timeline enable set 0",
      "timeline remove set 0", "timeline remove set 0"},
     {"-- Created new spline set. ", "-- Loaded spline set. ", "-- Spline set disabled.",
      "-- Spline set enabled.", "-- Spline set removed from timeline.",
      "-- Requested spline set is not in timeline."}},
    {0,
     {"spline create z", "timeline add 1", "timeline remove 1"},
     {"-- Created new spline. ", "-- Spline loaded. ", "-- Spline removed from timeline."}},
    {0,
     {"spline create set", "timeline save $DIR/cam.dat", "timeline load $DIR/cam.dat",
      "spline list set"},
     {"-- Created new spline set. ", "-- Timeline saved. ", "-- Timeline loaded. ",
      "0: 1, 2, 3, 4, 5, 6"}},
    {0,
     {"timeline load '$DIR/with space.dat'"},
     {"-- Error loading timeline from $DIR/with space.dat: No such file or directory"}},
    // "help" on one command.
    {0,
     {"help timeline"},
     {"Usage: " + kTimelineUsage.substr(kTimelineUsage.find("timeline <")),
      "Chooses the camera splines the timeline view shows and enables; saves and loads the "
      "camera spline file (a relative name is taken in the working folder); show toggles the "
      "view."}},
    {0, {"help time"}, {"Usage: time", "Prints the music time in seconds."}},
    {0,
     {"help help"},
     {"Usage: help [command]",
      "Lists every command with its usage, or shows one command's usage and what it does."}},
    {0, {"help foo"}, {"-- No such command: foo. Type help for the list."}},
    {0, {"help Echo"}, {"-- No such command: Echo. Type help for the list."}},
};

// Takes the fixture's context and one table row; each row gets a fresh fixture, so splines and
// sets made by one never reach the next.
class CommandReplies : public CommandContextTest,
                       public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(CommandReplies, PrintsExactly) {
    const ReplyCase& c = GetParam();
    // "time" and "beat" answer from the timer, as the music stays where it is. At 183 beats per
    // minute 20 s gives 20 * 183 / 60 = 61, 10 s gives 30.5 and prints 30, and 1e30 s is held at
    // the largest 32-bit integer.
    m_timer.SetCurrentTime(c.time);
    Lines replies;
    for (const std::string& reply : c.replies)
        replies.push_back(Expanded(reply));
    // Whole lists are compared, so a missing, extra or reordered line fails as well; a row with
    // empty replies demands silence.
    EXPECT_EQ(Run(c.lines), replies) << c.lines.back();
}

// A new row in kReplyCases becomes a test by itself; nothing has to be registered here.
INSTANTIATE_TEST_SUITE_P(Lines, CommandReplies, ::testing::ValuesIn(kReplyCases));

TEST_F(CommandContextTest, HelpListsEveryCommandWithItsUsage) {
    const Lines printed = Run({"help"});
    Lines expected = {"Commands (help <command> for one):"};
    // The expected list is built from the interpreter's own table, so this half checks only the
    // layout: a heading, then one usage per line indented by two spaces.
    for (const sConsoleCommand& command : ConsoleCommands())
        expected.push_back("  " + CKWString(command.usage).ToUtf8());
    EXPECT_EQ(printed, expected);
    // Every command the interpreter knows is there, each usage starting with its name.
    const std::vector<std::string> names = {"echo", "stat",   "timeline", "spline", "beat",
                                            "time", "reload", "watch",    "help"};
    // Stops the test before the loop could index past the end of a shorter table. The names below
    // are compared by position, so a new command needs its entry at the same place here.
    ASSERT_EQ(ConsoleCommands().size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(CKWString(ConsoleCommands()[i].name).ToUtf8(), names[i]);
        // With a start position of 0, rfind can match only at the beginning, so the result is 0
        // exactly when the usage starts with the name.
        EXPECT_EQ(CKWString(ConsoleCommands()[i].usage).ToUtf8().rfind(names[i], 0), 0u);
    }
    // The missing-parameter replies quote the same usage lines.
    EXPECT_EQ(Run({"spline"}), (Lines{kSplineUsage}));
    // Index 3 is "spline" in the list of names above.
    EXPECT_EQ(kSplineUsage,
              "-- Missing parameter. Usage: " + CKWString(ConsoleCommands()[3].usage).ToUtf8());
}

// The README's table of console commands is the interpreter's own.
TEST(ConsoleCommandTable, TheReadmeListsEveryCommandWithItsUsage) {
    // Read from the source tree, so the test needs the sources at the path they were built from.
    std::ifstream in(std::string(KVT_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(in.good());
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("| `", 0) == 0)
            rows.push_back(line);
    for (const sConsoleCommand& command : ConsoleCommands()) {
        // The whole row has to match, spacing and summary included. Further rows in the README are
        // not objected to.
        const std::string usage = "| `" + CKWString(command.usage).ToUtf8() + "` | " +
                                  CKWString(command.summary).ToUtf8() + " |";
        EXPECT_NE(std::find(rows.begin(), rows.end(), usage), rows.end()) << usage;
    }
}

TEST_F(CommandContextTest, AFailedSaveSaysSoAndLeavesTheSplinesAndTheFiles) {
    Run({"spline create set", "timeline add set 0"});
    const std::string good = (m_folder / "good.dat").string();
    ASSERT_EQ(Run({"timeline save " + good}), (Lines{"-- Timeline saved. "}));
    const std::vector<std::uint8_t> saved = encodeCameraSplines(&m_list);
    // The edit comes after the good save, so the splines in memory now differ from those on disk.
    // The checks below can then tell a kept edit from a reloaded file, and an untouched file from
    // an overwritten one. Slice 1 is the first spline of the set.
    dynamic_cast<CKTimeLineSlice<float>*>(m_list.SliceAt(1))->insertKey(50.0f, 2.0f);
    const std::vector<std::uint8_t> edited = encodeCameraSplines(&m_list);
    // A folder stands where the file would go: nothing can be renamed over it.
    std::filesystem::create_directory(m_folder / "taken.dat");
    struct Case {
        std::string file;
        std::string reason;
    };
    // Two different failures: a folder on the way that does not exist, and a folder that already
    // has the file's name. The reasons are the system's error texts and are expected word for
    // word.
    for (const Case& c : {Case{(m_folder / "no/such/x.dat").string(), "No such file or directory"},
                          Case{(m_folder / "taken.dat").string(), "Is a directory"}}) {
        EXPECT_EQ(Run({"timeline save " + c.file}),
                  (Lines{"-- Error saving timeline to " + c.file + ": " + c.reason}));
    }
    EXPECT_EQ(encodeCameraSplines(&m_list), edited);
    EXPECT_EQ(m_timeline.GetSplines().GetCount(), 6);
    // The edit must still count as unsaved after both failures.
    EXPECT_TRUE(m_timeline.cameraSplinesChanged());
    // Nothing was left behind, half written or under another name, and the good file is as it was.
    std::vector<std::string> files;
    // Every entry of the folder is listed, so a temporary file left by a failed save would show up
    // as a third name.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"good.dat", "taken.dat"}));
    std::vector<std::uint8_t> onDisk;
    std::ifstream file(good, std::ios::binary);
    onDisk.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, saved);
}

// Names the author types are the working folder's; the demo's own start-up lines name its media
// beside the executable.
TEST_F(CommandContextTest, RelativeNamesAreTakenInTheWorkingFolder) {
    // The working folder belongs to the whole process, so it is put back at the end, both for
    // later tests and because TearDown removes the folder this test moves into. The checks are
    // EXPECTs, which do not return early and so let the last line be reached.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::create_directories(m_folder / "work" / "paths");
    std::filesystem::current_path(m_folder / "work");
    Run({"spline create set"});
    // The third name is typed with a backslash and must still land in the "paths" folder, not in a
    // file whose name contains the backslash.
    EXPECT_EQ(Run({"timeline save paths/typed.dat", "timeline load paths/typed.dat",
                   "timeline save paths\\back.dat"}),
              (Lines{"-- Timeline saved. ", "-- Timeline loaded. ", "-- Timeline saved. "}));
    EXPECT_TRUE(std::filesystem::exists(m_folder / "work" / "paths" / "typed.dat"));
    EXPECT_TRUE(std::filesystem::exists(m_folder / "work" / "paths" / "back.dat"));
    // The message gives the full path, which shows the author where a relative name was looked
    // for.
    EXPECT_EQ(
        Run({"timeline save nowhere/typed.dat"}),
        (Lines{"-- Error saving timeline to " + (m_folder / "work" / "nowhere/typed.dat").string() +
               ": No such file or directory"}));
    // The same name from the demo's own lines is beside the executable.
    const std::filesystem::path beside =
        std::filesystem::path(ExecutableDirectory()) / "kvt-media-name-test.dat";
    // A file left by an interrupted run would make the exists check below pass without a save.
    std::filesystem::remove(beside);
    // The flag alone decides which folder a relative name belongs to; it is cleared again as soon
    // as the line has run.
    m_context.mediaFileNames = true;
    EXPECT_EQ(Run({"timeline save kvt-media-name-test.dat"}), (Lines{"-- Timeline saved. "}));
    m_context.mediaFileNames = false;
    EXPECT_TRUE(std::filesystem::exists(beside));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "work" / "kvt-media-name-test.dat"));
    std::filesystem::remove(beside);
    std::filesystem::current_path(before);
}

TEST_F(CommandContextTest, ResultsAndActions) {
    // An empty line and an unknown command still count as handled: S_OK says that the line was
    // dealt with, not that it did something.
    EXPECT_EQ(ExecuteCommand(CKWString(u""), &m_context), S_OK);
    EXPECT_EQ(ExecuteCommand(CKWString(u"foo"), &m_context), S_OK);
    EXPECT_EQ(ExecuteCommand(CKWString(u"beat 122"), &m_context), S_OK);
    // Beat 122 at 183 beats per minute is 122 * 60 / 183 = 40 s.
    EXPECT_FLOAT_EQ(m_music.GetPosition(), 40.0f);
    ExecuteCommand(CKWString(u"timeline show"), &m_context);
    EXPECT_TRUE(m_timeline.IsVisible());
    ExecuteCommand(CKWString(u"timeline show"), &m_context);
    EXPECT_FALSE(m_timeline.IsVisible());
    ExecuteCommand(CKWString(u"timeline disable 0"), &m_context);
    EXPECT_FALSE(m_list.SliceAt(0)->m_enabled);
    // A new set spans the music.
    ExecuteCommand(CKWString(u"spline create set"), &m_context);
    // The ordinary slice and the six of the set. This is an ASSERT because SliceAt(6) below needs
    // them all to be there.
    ASSERT_EQ(m_list.SliceCount(), 7);
    EXPECT_EQ(m_list.SliceAt(6)->m_endTime, 100.0f);
    ExecuteCommand(CKWString(u"timeline add set 0"), &m_context);
    // Stays at 6 through the next two commands, since neither a set that does not exist nor an
    // ordinary slice adds to the timeline's splines.
    EXPECT_EQ(m_timeline.GetSplines().GetCount(), 6);
    ExecuteCommand(CKWString(u"timeline add set 1"), &m_context); // no such set: nothing shown
    EXPECT_EQ(m_timeline.GetSplines().GetCount(), 6);
    ExecuteCommand(CKWString(u"timeline add 0"), &m_context); // not a camera spline
    EXPECT_EQ(m_timeline.GetSplines().GetCount(), 6);
}

TEST_F(CommandContextTest, MissingContextObjects) {
    // All of its pointers are null. Even "foo" and "help", which need nothing but somewhere to
    // print, have to report that.
    sCommandContext empty{};
    for (const char16_t* line : {u"echo hi", u"stat timeline", u"beat", u"time", u"timeline add 0",
                                 u"spline list set", u"foo", u"help", u"help time"})
        EXPECT_EQ(ExecuteCommand(CKWString(line), &empty), E_NOINTERFACE)
            << CKWString(line).ToUtf8();
    EXPECT_EQ(ExecuteCommand(CKWString(u"echo hi"), nullptr), E_NOINTERFACE);
    // Without a console the timeline still acts, silently.
    sCommandContext silent = m_context;
    // The copy shares the fixture's objects through its pointers, so what these commands do is
    // visible in m_timeline and m_list.
    silent.console = nullptr;
    EXPECT_EQ(ExecuteCommand(CKWString(u"timeline show"), &silent), S_OK);
    EXPECT_TRUE(m_timeline.IsVisible());
    EXPECT_EQ(ExecuteCommand(CKWString(u"timeline disable 0"), &silent), S_OK);
    EXPECT_FALSE(m_list.SliceAt(0)->m_enabled);
    // "spline" needs its camera; "beat" its music; "stat" the demo's link.
    sCommandContext partial = m_context;
    partial.camera = nullptr;
    partial.music = nullptr;
    partial.demoLink = nullptr;
    EXPECT_EQ(ExecuteCommand(CKWString(u"spline create set"), &partial), E_NOINTERFACE);
    EXPECT_EQ(ExecuteCommand(CKWString(u"beat"), &partial), E_NOINTERFACE);
    EXPECT_EQ(ExecuteCommand(CKWString(u"stat timeline"), &partial), E_NOINTERFACE);
    // The refused "spline create set" left only the ordinary slice, and the refusals are told by
    // return code alone: the console, present in this context, has printed nothing.
    EXPECT_EQ(m_list.SliceCount(), 1);
    EXPECT_EQ(m_console.OutputLines().GetCount(), 0);
    // No tempo: "beat n" has no time to seek to.
    m_timer.SetBeatsPerMinute(0);
    // A position other than 0 is needed here, or a wrong seek to the start would go unnoticed.
    m_music.Seek(5.0f);
    EXPECT_EQ(ExecuteCommand(CKWString(u"beat 10"), &m_context), S_OK);
    EXPECT_FLOAT_EQ(m_music.GetPosition(), 5.0f);
}

TEST_F(CommandContextTest, SplinesDriveTheirCameraFieldsAcrossSaveAndLoad) {
    const std::string file = (m_folder / "rz.dat").string();
    Run({"spline create rz", "spline create y"});
    auto* rz = dynamic_cast<CKTimeLineSlice<float>*>(m_list.SliceAt(1));
    // The cast gives null when the slice is of another type, and the lines below read through the
    // pointer.
    ASSERT_NE(rz, nullptr);
    // A created spline writes straight into the field of the context's camera that its name stands
    // for.
    EXPECT_EQ(rz->m_target, &m_camera.m_rotation.z);
    EXPECT_EQ(dynamic_cast<CKTimeLineSlice<float>*>(m_list.SliceAt(2))->m_target,
              &m_camera.m_position.y);
    rz->insertKey(50.0f, 2.0f);
    Run({"timeline save " + file, "timeline load " + file});
    // Loading replaces the camera splines and does not add to them: still the ordinary slice plus
    // two.
    ASSERT_EQ(m_list.SliceCount(), 3);
    // Fetched again from the list, because the load has put its own slices there and the pointer
    // from before it must not be used.
    auto* loaded = dynamic_cast<CKTimeLineSlice<float>*>(m_list.SliceAt(1));
    EXPECT_EQ(loaded->m_kindFlags, 0x09);
    // An address means nothing in a file, so the load has to bind each spline to the context's
    // camera anew.
    EXPECT_EQ(loaded->m_target, &m_camera.m_rotation.z);
    // A value the spline does not have at this time, so the 2 below can only come from
    // applySlices. The time is that of the inserted key, which leaves no interpolation to allow
    // for.
    m_camera.m_rotation.z = -7.0f;
    applySlices(&m_list, 50.0f);
    EXPECT_FLOAT_EQ(m_camera.m_rotation.z, 2.0f);
}

TEST_F(CommandContextTest, FailedLoadKeepsThePathAndIsLogged) {
    const std::string logPath = (m_folder / "test.log").string();
    CKLogFile log(CKWString::FromUtf8(logPath).c_str());
    log.Open();
    // The process log now points at a local object, so it has to be reset before that object goes
    // out of scope.
    CKLogFile::SetProcessLog(&log);
    Run({"spline create set", "timeline add set 0"});
    std::filesystem::path bad = m_folder / "bad.dat";
    std::FILE* f = std::fopen(bad.string().c_str(), "wb");
    // These are the first six bytes of the key point file used below, so the two replies must come
    // from more than a look at the beginning.
    const unsigned char truncated[] = {1, 0, 0, 0, 0x30, 0};
    std::fwrite(truncated, 1, sizeof truncated, f);
    std::fclose(f);
    EXPECT_EQ(Run({"timeline load " + bad.string()}),
              (Lines{"-- Error loading timeline from " + bad.string() +
                     ": not a whole camera spline file"}));
    // The editor's F6 file, of the same name, is told apart: one entry of no points.
    f = std::fopen(bad.string().c_str(), "wb");
    const unsigned char keyPoints[] = {1, 0, 0, 0, 0x30, 0, 0, 0, 0, 0, 0, 0};
    std::fwrite(keyPoints, 1, sizeof keyPoints, f);
    std::fclose(f);
    EXPECT_EQ(Run({"timeline load " + bad.string()}),
              (Lines{"-- Error loading timeline from " + bad.string() +
                     ": it is a key point file (F9 reads it)"}));
    CKLogFile::SetProcessLog(nullptr);
    // Closed before the file is read back, so that everything written is in it.
    log.Close();
    // Neither bad file cost anything: the ordinary slice and the set's six are there, and all six
    // are still in the timeline.
    EXPECT_EQ(m_list.SliceCount(), 7);
    EXPECT_EQ(m_timeline.GetSplines().GetCount(), 6);
    std::FILE* in = std::fopen(logPath.c_str(), "rb");
    std::u16string text;
    int lo, hi;
    // The log is UTF-16 with the low byte first, so two bytes make one unit: 0x41 and 0x00 give
    // 'A'. A lone byte at the end is dropped.
    while ((lo = std::fgetc(in)) != EOF && (hi = std::fgetc(in)) != EOF)
        text.push_back(static_cast<char16_t>(lo | hi << 8));
    std::fclose(in);
    // The first unit is the byte-order mark and is skipped.
    const std::string utf8 = CKWString(text.c_str() + 1).ToUtf8();
    EXPECT_NE(utf8.find("Couldn't load camera splines from file: " + bad.string()),
              std::string::npos)
        << utf8;
}

} // namespace

namespace {

// What the live-reload commands asked the demo for.
struct sReloadCalls {
    int reloads = 0;
    Lines watches;
};

// The link's functions get no pointer to the test, so what they record is kept in one object for
// the whole process. It outlives a single test, which is why the test below clears it first.
sReloadCalls& ReloadCalls() {
    static sReloadCalls calls;
    return calls;
}

// Only counts the request and reports success.
KResult FakeReload(CKDemo*) {
    ++ReloadCalls().reloads;
    return S_OK;
}

// Notes each switch as text, so that their order can be compared too.
KResult FakeWatch(CKDemo*, bool on) {
    ReloadCalls().watches.push_back(on ? "on" : "off");
    return S_OK;
}

const sDemoLink kReloadLink{nullptr, &FakeStats, &FakeReload, &FakeWatch};

} // namespace

TEST_F(CommandContextTest, ReloadAndWatchGoToTheDemo) {
    ReloadCalls() = {};
    m_context.demoLink = &kReloadLink;
    // Successful requests print nothing; any answer would have to come from the demo.
    EXPECT_EQ(Run({"reload", "watch off", "watch on"}), Lines{});
    EXPECT_EQ(ReloadCalls().reloads, 1);
    EXPECT_EQ(ReloadCalls().watches, (Lines{"off", "on"}));
    // Anything but on or off is answered with the usage and asks nothing.
    EXPECT_EQ(Run({"watch", "watch maybe"}),
              (Lines{"-- Missing parameter. Usage: watch <on/off>",
                     "-- Missing parameter. Usage: watch <on/off>"}));
    // Still the two from before: neither the missing nor the unknown word reached the demo.
    EXPECT_EQ(ReloadCalls().watches.size(), 2u);
    // A demo that cannot reload leaves the commands without an interface.
    m_context.demoLink = &kLink;
    // The missing function is noticed before any call, so the count below stays at 1.
    EXPECT_EQ(ExecuteCommand(CKWString(u"reload"), &m_context), E_NOINTERFACE);
    EXPECT_EQ(ExecuteCommand(CKWString(u"watch on"), &m_context), E_NOINTERFACE);
    EXPECT_EQ(ReloadCalls().reloads, 1);
}

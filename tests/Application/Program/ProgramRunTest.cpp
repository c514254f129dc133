/*
 * Runs the built program with real command lines and checks its exit status, its two output
 * streams, the files it leaves and its log. Tests that go through RunProgram or std::system start
 * a child process, while the two launcher tests call RunKvt in the test process, where a GTK timer
 * installed beforehand presses the button because the call blocks until the run ends. The fixture
 * gives each test an empty folder for its files. The log beside the program is shared between
 * tests, so those that read it hold a LogLock or work on their own copy of the program.
 */
#include "Application/CKProgram.h"
#include "tests/Application/Program/ProgramTestSupport.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "Application/sDisplaySettings.h"

#include <SDL.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kvt_test::RunProgram;

// The folder is named after the running test and cleared before the test, not after it. Files of
// an earlier run can therefore satisfy no check, and those of a failed run stay to be looked at.
struct ProgramRunTest : ::testing::Test {
    fs::path folder;
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::path(KVT_BINARY_DIR) / "tests" / "program" / info->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
};

using kvt_test::WavFrames;

TEST_F(ProgramRunTest, TwoSecondsAtTenFramesASecondAreTwentyFramesAndTwoSecondsOfSound) {
    kvt_test::LogLock lock;
    const fs::path out = folder / "capture";
    const auto run = RunProgram(
        {"--capture", out.string(), "--fps", "10", "--from", "1", "--to", "3", "--size", "320x180"},
        folder.string());
    ASSERT_EQ(run.status, 0) << run.err;
    // Only the pictures are counted, since soundtrack.wav is written into the same folder.
    int frames = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
        frames += entry.path().extension() == ".png" ? 1 : 0;
    }
    EXPECT_EQ(frames, 20);
    EXPECT_TRUE(fs::exists(out / "frame_000000.png"));
    EXPECT_TRUE(fs::exists(out / "frame_000019.png"));
    EXPECT_EQ(WavFrames(kvt_test::ReadFile((out / "soundtrack.wav").string())), 2 * 44100);
    // The progress line names the frame, the music time, the rate and the time left.
    EXPECT_NE(run.err.find("frame 20/20"), std::string::npos) << run.err;
    // The end of the range is left out: the last frame has index 19 and stands at 1 + 19/10 = 2.90
    // s, not at 3.00 s.
    EXPECT_NE(run.err.find("music 2.90 s"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("frames/s"), std::string::npos);
    EXPECT_NE(run.err.find("s left"), std::string::npos);
}

TEST_F(ProgramRunTest, AVideoNeedsFfmpegAndSaysWhichPackageHasIt) {
    kvt_test::LogLock lock;
    // PATH is reduced to the test's own folder, which holds no ffmpeg, so the failure comes about
    // on machines that have it installed too.
    const auto run =
        RunProgram({"--capture", (folder / "film.mp4").string(), "--fps", "10", "--to", "1"},
                   folder.string(), "PATH=" + folder.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Debian package ffmpeg"), std::string::npos) << run.err;
    // A refused capture must not leave an empty or partial film under the requested name.
    EXPECT_FALSE(fs::exists(folder / "film.mp4"));
}

TEST_F(ProgramRunTest, AScreenshotIsTheOneFrameAtItsTime) {
    kvt_test::LogLock lock;
    const fs::path shot = folder / "shot.png";
    const auto run = RunProgram({"--screenshot", shot.string(), "--at", "0", "--size", "200x100"},
                                folder.string());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string png = kvt_test::ReadFile(shot.string());
    // The reads below reach byte 23: 8 bytes of signature, 4 of chunk length, 4 of chunk type,
    // then width at 16 and height at 20.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.compare(1, 3, "PNG"), 0);
    // Width and height from the header chunk, big-endian.
    auto be32 = [&](std::size_t at) {
        // The cast to an unsigned byte has to come first, because char may be signed. The width
        // 200 is stored as 0xC8, which as a negative char would widen to 0xFFFFFFC8 and overwrite
        // the higher bytes.
        return (std::uint32_t(std::uint8_t(png[at])) << 24) |
               (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint8_t(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 200u);
    EXPECT_EQ(be32(20), 100u);
    // The picture is the opaque one the window shows: at 0 s the fade in from black still covers
    // the scene, so it is black, alpha 255.
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file holds, which is why the loop below steps four
    // bytes a pixel.
    unsigned char* pixels =
        stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                              static_cast<int>(png.size()), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    int notOpaqueBlack = 0;
    for (int i = 0; i < w * h; ++i) {
        // Counts a pixel once, however many of its channels are wrong.
        notOpaqueBlack += (pixels[4 * i] | pixels[4 * i + 1] | pixels[4 * i + 2]) != 0 ||
                          pixels[4 * i + 3] != 255;
    }
    stbi_image_free(pixels);
    EXPECT_EQ(notOpaqueBlack, 0);
}

TEST_F(ProgramRunTest, ConsoleLinesRunOnTheDemosOwnSetUp) {
    kvt_test::LogLock lock;
    const auto run =
        RunProgram({"--exec", "stat timeline", "--exec", "echo done"}, folder.string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Timeline stats:\nTotal slices: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Timeline stats done"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("done\n"), std::string::npos);
}

TEST_F(ProgramRunTest, ConsoleLinesLeaveNoAutosaveBehind) {
    kvt_test::LogLock lock;
    const fs::path beside = fs::path(kvt_test::ProgramDir()) / "camera.autosave.dat";
    const fs::path state = folder / "state";
    // The program's folder outlives the test, so a file left there by something else would make
    // the check below fail.
    fs::remove(beside);
    // Both lines change the camera splines, which gives the run something to autosave.
    // XDG_STATE_HOME points into the test's folder, so the second place checked is the test's own
    // and not the user's.
    const auto run = RunProgram({"--exec", "spline create set", "--exec", "spline create x"},
                                folder.string(), "XDG_STATE_HOME=" + kvt_test::Quoted(state));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("-- Created new spline set. "), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(beside));
    EXPECT_FALSE(fs::exists(state / "kvt" / "camera.autosave.dat"));
    // A failed attempt to write the autosave would leave no file either, so the error output must
    // not mention it.
    EXPECT_EQ(run.err.find("camera.autosave.dat"), std::string::npos) << run.err;
}

TEST_F(ProgramRunTest, ADashReadsConsoleLinesFromStandardInput) {
    kvt_test::LogLock lock;
    const fs::path input = folder / "lines.txt";
    // The temporary stream closes at the end of this statement, so the lines are on disk before
    // the program reads them. The first ends in a carriage return and line feed: the search for
    // "first\n" below succeeds only if the carriage return is dropped.
    std::ofstream(input) << "echo first\r\nstat camera\necho last\n";
    const auto run = RunProgram({"--exec", "-"}, folder.string(), "", input.string());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t first = run.out.find("first\n");
    ASSERT_NE(first, std::string::npos) << run.out;
    // Searching from the first answer on checks the order as well as the presence of the last one.
    EXPECT_NE(run.out.find("last\n", first), std::string::npos) << run.out;
}

TEST_F(ProgramRunTest, BadOptionsSayWhyAndWhereTheUsageIsAndExitWithTwo) {
    struct Case {
        std::vector<std::string> arguments;
        std::string reason;
    };
    // The cases cover an unknown name, a number out of range, a word that is not among the
    // choices, and an option whose required companion is absent.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--quality", "9"}, "--quality takes a level from -2 to 3"},
        {{"--no-launcher", "--vsync", "sometimes"}, "--vsync takes on, off or default"},
        {{"--capture", "x"}, "--capture needs --fps"},
    };
    for (const Case& c : cases) {
        const auto run = RunProgram(c.arguments, folder.string());
        // Status 2 sets a wrong command line apart from a run that started and failed, which ends
        // with 1 in the other tests.
        EXPECT_EQ(run.status, 2) << c.arguments[0];
        // Compared whole, so one extra line from a library or the log would fail the test.
        EXPECT_EQ(run.err, "kvt: " + c.reason + "\nTry 'kvt --help'.\n");
        EXPECT_EQ(run.out, "");
    }
    const auto help = RunProgram({"--help"}, folder.string());
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: kvt"), std::string::npos);
    EXPECT_NE(help.out.find("--capture DIR --fps N"), std::string::npos);
    EXPECT_EQ(help.err, "");
}

TEST_F(ProgramRunTest, VersionNamesTheProgramAndItsVersion) {
    const auto run = RunProgram({"--version"}, folder.string());
    EXPECT_EQ(run.status, 0);
    // The whole output has to match: "kvt 1.2" and a line feed, or the same with a bracketed
    // suffix such as "kvt 1.2 (abc-1)".
    EXPECT_TRUE(std::regex_match(run.out, std::regex(R"(kvt \d+\.\d+( \([0-9A-Za-z._+-]+\))?\n)")))
        << run.out;
    EXPECT_EQ(run.err, "");
}

TEST_F(ProgramRunTest, AWindowThatCannotBeMadeIsReportedOnceAndLogged) {
    kvt_test::LogLock lock;
    // SDL's dummy video driver has no OpenGL windows.
    const auto run =
        RunProgram({"--no-launcher", "--windowed"}, folder.string(), "SDL_VIDEODRIVER=dummy");
    EXPECT_EQ(run.status, 1);
    const std::string message = "The window could not be created";
    const std::size_t first = run.err.find(message);
    ASSERT_NE(first, std::string::npos) << run.err;
    // Starting one character after the first hit finds a second copy of the message, if there is
    // one.
    EXPECT_EQ(run.err.find(message, first + 1), std::string::npos) << run.err;
    bool mark = false;
    const auto lines =
        kvt_test::LogLines(kvt_test::ReadFile(kvt_test::ProgramDir() + "/demo.log"), &mark);
    // Start of session, media folder, the message, one line that is not compared, end of session.
    // The exact count also catches a failure that is logged twice.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[1].find("Media folder: "), std::string::npos);
    EXPECT_NE(lines[2].find(message), std::string::npos);
    EXPECT_NE(lines[4].find(" Logging Session has ended"), std::string::npos);
}

// A copy of the program beside links to its media (all but those left out), so that its log is
// its own.
fs::path ProgramCopy(const fs::path& folder, const std::vector<std::string>& leftOut = {}) {
    const fs::path app = folder / "app";
    fs::create_directories(app);
    // copy_file throws when the target exists, so a test can call this once; the fixture's cleared
    // folder makes that first call succeed.
    fs::copy_file(kvt_test::ProgramDir() + "/kvt", app / "kvt");
    for (const char* media : {"shaders", "images", "tags", "data", "soundtrack.mp3"}) {
        // A name in leftOut has to be spelled as in this list; any other is ignored without notice
        // and the media stay linked.
        if (std::find(leftOut.begin(), leftOut.end(), media) == leftOut.end()) {
            // A relative link target would be resolved from the app folder and not from the
            // working directory, so the links rely on ProgramDir() being absolute.
            fs::create_symlink(fs::path(kvt_test::ProgramDir()) / media, app / media);
        }
    }
    return app;
}

TEST_F(ProgramRunTest, ARunWithoutADisplaySaysSoAndFails) {
    const fs::path app = ProgramCopy(folder);
    // No display and no driver asked for: SDL would fall back to its offscreen driver and play
    // the whole production to nobody. No runtime folder either, as for a service or a `su -`
    // shell: the Wayland connection SDL and GTK try first notes that, in the log only.
    const std::pair<std::string, std::string> runs[] = {
        {"--no-launcher --mute", "No display is available"},
        {"--mute", "no display is available"},
    };
    for (const auto& [arguments, message] : runs) {
        const fs::path err = folder / "stderr.txt";
        // The variables are removed for the child only. The test process keeps its display, which
        // the launcher tests need.
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
                                    "-u XDG_RUNTIME_DIR " +
                                    (app / "kvt").string() + " " + arguments + " </dev/null " +
                                    ">/dev/null 2>" + err.string();
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not an exit code. A run ended by a signal becomes -1
        // here and cannot pass for the expected 1.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << arguments;
        const std::string shown = kvt_test::ReadFile(err.string());
        EXPECT_NE(shown.find(message), std::string::npos) << shown;
        // One line feed means one line: whatever the libraries have to say about the missing
        // display must not reach the user's terminal.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
        bool mark = false;
        const auto lines =
            kvt_test::LogLines(kvt_test::ReadFile((app / "demo.log").string()), &mark);
        ASSERT_GE(lines.size(), 4u) << arguments;
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) {
                                    return line.find(message) != std::string::npos;
                                }),
                  1)
            << arguments;
        EXPECT_NE(lines.back().find(" Logging Session has ended"), std::string::npos);
    }
}

TEST_F(ProgramRunTest, ALogThatCannotBeMadeIsNamedWithItsReasonAndHoldsUpNoRunWithoutAWindow) {
    const fs::path app = ProgramCopy(folder);
    // A folder where the log would go, beside the program and in the state folder: the log can
    // be made nowhere. The display is there, as on a desktop, and nobody closes a box.
    fs::create_directories(app / "demo.log");
    const fs::path state = folder / "state";
    fs::create_directories(state / "kvt" / "demo.log");
    const fs::path shot = folder / "shot.png";
    const std::string runs[] = {"--exec help",
                                "--screenshot " + shot.string() + " --at 1 --size 64x36"};
    const fs::path err = folder / "stderr.txt";
    // Should the program wait for somebody to close a message box, timeout ends it after 30
    // seconds with status 124, and the check for 0 fails instead of the test hanging.
    const auto run = [&](const std::string& arguments) {
        const std::string command = "env -u SDL_VIDEODRIVER XDG_STATE_HOME=" + state.string() +
                                    " timeout 30 " + (app / "kvt").string() + " " + arguments +
                                    " </dev/null >/dev/null 2>" + err.string();
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    for (const std::string& arguments : runs) {
        // A log that cannot be made is reported but does not fail the run.
        EXPECT_EQ(run(arguments), 0) << arguments;
        const std::string shown = kvt_test::ReadFile(err.string());
        EXPECT_NE(shown.find("Could not create requested logfile!"), std::string::npos) << shown;
        // Both places that were tried have to be named, each with the system's reason for a folder
        // opened as a file.
        for (const fs::path& log : {app / "demo.log", state / "kvt" / "demo.log"}) {
            EXPECT_NE(shown.find(log.string() + ": Is a directory"), std::string::npos) << shown;
        }
    }
    EXPECT_TRUE(fs::exists(shot));
    // A log that cannot go beside the program goes into the state folder.
    fs::remove(state / "kvt" / "demo.log");
    EXPECT_EQ(run("--exec help"), 0);
    bool mark = false;
    const auto lines =
        kvt_test::LogLines(kvt_test::ReadFile((state / "kvt" / "demo.log").string()), &mark);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find(" New Logging Session started"), std::string::npos);
    // The folder in the way must still be there: the program may not clear it to make room for its
    // log.
    EXPECT_TRUE(fs::is_directory(app / "demo.log"));
}

TEST_F(ProgramRunTest, AnAddressSpaceLimitGivesFewerRasteriserThreadsOrAPlainRefusal) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitized program reserves terabytes of shadow memory: no limit fits it";
#endif
    struct Case {
        int megabytes;
        const char* arguments;
        int status;
    };
    const fs::path shot = folder / "shot.png";
    // The same 320x180 screenshot is refused at 800 MB and made at 950 MB, so the border for that
    // size lies between them. A change in the program's memory use can move it and call for new
    // figures here.
    const Case cases[] = {
        {400, "--exec help", 1},
        {800, "--screenshot SHOT --at 40 --size 320x180", 1},
        {950, "--screenshot SHOT --at 40 --size 320x180", 0},
        {1500, "--screenshot SHOT --at 40 --size 1280x720", 0},
        {1000, "--exec help", 0},
    };
    const fs::path err = folder / "stderr.txt";
    for (const Case& c : cases) {
        const std::string arguments =
            std::regex_replace(c.arguments, std::regex("SHOT"), shot.string());
        // ulimit -v counts in units of 1024 bytes, so 400 MB is passed as 409600. The limit is
        // inherited through exec, and && keeps the program from running without it. A hang ends as
        // timeout's 124, which matches neither expected status.
        const std::string command = "ulimit -v " + std::to_string(c.megabytes * 1024) +
                                    " && exec timeout 60 " + kvt_test::ProgramDir() + "/kvt " +
                                    arguments + " </dev/null >/dev/null 2>" + err.string();
        const int status = std::system(command.c_str());
        // Never a signal, a crash or a hang: the run either fits or says why it cannot.
        ASSERT_TRUE(WIFEXITED(status)) << c.megabytes << " MB: " << arguments;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.megabytes << " MB: " << arguments;
        const std::string shown = kvt_test::ReadFile(err.string());
        if (c.status == 1) {
            EXPECT_NE(shown.find("kvt: the address-space limit (ulimit -v) of " +
                                 std::to_string(c.megabytes) + " MB is too small"),
                      std::string::npos)
                << shown;
        }
    }
}

TEST_F(ProgramRunTest, AScreenshotStoppedOrCutShortLeavesTheOldFileAndNothingElse) {
    const fs::path shot = folder / "shot.png";
    const std::string old = "a screenshot taken before";
    std::ofstream(shot, std::ios::binary) << old;
    const std::string program = kvt_test::ProgramDir() + "/kvt";
    // A picture this large takes long enough to write for the script's polling to catch the
    // unfinished file.
    const std::string arguments = " --screenshot " + shot.string() + " --at 40 --size 3840x2160";
    const fs::path err = folder / "stderr.txt";
    // Each signal sent while the picture is being written, once its unfinished file is there.
    for (const char* signal : {"TERM", "INT", "HUP"}) {
        // Polls for the hidden temporary file, up to 3000 times with 5 ms between, so about 15
        // seconds or more, then sends the signal. The program's status goes through a file because
        // the script's own status is that of its last command, echo.
        const std::string script =
            program + arguments + " >/dev/null 2>" + err.string() + " & pid=$!; i=0; " +
            "while [ $i -lt 3000 ] && ! ls -a " + folder.string() +
            " | grep -q '^\\.shot\\.kvt-'; do i=$((i+1)); sleep 0.005; done; kill -" + signal +
            " $pid; wait $pid; echo $? >" + (folder / "status.txt").string();
        ASSERT_EQ(std::system(script.c_str()), 0) << signal;
        const int status = std::stoi(kvt_test::ReadFile((folder / "status.txt").string()));
        // The shell reports 128 plus the signal's number: 143 for TERM, 130 for INT, 129 for HUP.
        // A background command of a non-interactive shell starts with INT ignored, so that case
        // needs the program to set its own handling.
        EXPECT_GT(status, 128) << signal; // ended by the signal
        // Compared whole, not printed: the new picture would be megabytes of bytes.
        EXPECT_TRUE(kvt_test::ReadFile(shot.string()) == old) << signal;
        // The iterator also returns names that begin with a dot, so a leftover temporary file
        // would show up. Its order is unspecified, hence the sort before comparing.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"shot.png", "status.txt", "stderr.txt"}))
            << signal;
    }
    // Past a file-size limit the write fails with the system's reason, and nothing is torn.
    const std::string limited =
        "ulimit -f 1000 && exec " + program + arguments + " >/dev/null 2>" + err.string();
    const int status = std::system(limited.c_str());
    // Passing the limit raises SIGXFSZ, which by default ends the process. A normal exit shows
    // that the program got the write error back and could report it.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(
        kvt_test::ReadFile(err.string()).find("cannot write " + shot.string() + ": File too large"),
        std::string::npos)
        << kvt_test::ReadFile(err.string());
    EXPECT_TRUE(kvt_test::ReadFile(shot.string()) == old);
}

TEST_F(ProgramRunTest, TheFirstMediaFailureOfARunWithAWindowIsShownOnce) {
    // The program beside its media, but without its pictures.
    const fs::path app = ProgramCopy(folder, {"images"});
    // The run is ended as a window manager would close it, once it has shown its message.
    const fs::path err = folder / "stderr.txt";
    // Waits up to 60 seconds for the shown message, which names demo.log, then one second more so
    // that a second message would have time to appear. The script ends with wait, so its status is
    // the program's: TERM has to close a windowed run normally, with 0.
    const std::string script =
        "env SDL_VIDEODRIVER=offscreen " + (app / "kvt").string() +
        " --no-launcher --windowed --size 160x120 --mute 2>" + err.string() +
        " >/dev/null & pid=$!; i=0; while [ $i -lt 600 ] && ! grep -q 'demo.log' " + err.string() +
        "; do sleep 0.1; i=$((i+1)); done; sleep 1; kill -TERM $pid; wait $pid";
    ASSERT_EQ(std::system(script.c_str()), 0);
    const std::string shown = kvt_test::ReadFile(err.string());
    const std::string message = "Couldn't load image file: ";
    const std::size_t first = shown.find(message);
    ASSERT_NE(first, std::string::npos) << shown;
    EXPECT_EQ(shown.find(message, first + 1), std::string::npos) << shown;
    EXPECT_NE(shown.find((app / "demo.log").string() + " lists every failure"), std::string::npos)
        << shown;
    // The log has them all.
    bool mark = false;
    const auto lines = kvt_test::LogLines(kvt_test::ReadFile((app / "demo.log").string()), &mark);
    int logged = 0;
    for (const std::string& line : lines) {
        logged += line.find(message) != std::string::npos ? 1 : 0;
    }
    // The log must hold several failures where the terminal showed one; otherwise the single
    // message above would prove nothing about repeats being held back.
    EXPECT_GT(logged, 3);
    EXPECT_NE(lines.back().find(" Logging Session has ended"), std::string::npos);
}

// Set by the timer callback and read after RunKvt returns, to tell whether the timer still exists.
bool g_cancelPressed = false;

// Presses Cancel on the launcher once it is on the screen.
gboolean PressCancel(gpointer) {
    // The caller owns the list but not the windows in it, so g_list_free is enough at the end.
    GList* toplevels = gtk_window_list_toplevels();
    bool pressed = false;
    for (GList* item = toplevels; item != nullptr; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        const char* title = gtk_window_get_title(window);
        // A window may have no title, and a std::string cannot be built from null, so the pointer
        // is tested first.
        if (gtk_widget_get_mapped(GTK_WIDGET(window)) && title &&
            std::string(title) == "Korvane - KVT") {
            gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
            pressed = true;
        }
    }
    g_list_free(toplevels);
    g_cancelPressed = g_cancelPressed || pressed;
    // Until the launcher is mapped the timer stays and tries again. After the press it removes
    // itself, so the test must not remove it a second time.
    return pressed ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

TEST_F(ProgramRunTest, ACancelledRunLogsTheTwoSessionLinesAndTheMediaFolder) {
    kvt_test::LogLock lock;
    // Installed before RunKvt, which does not return while the dialog is open; the dialog's own
    // main loop is what runs the timer.
    const guint source = g_timeout_add(100, &PressCancel, nullptr);
    const char* argv[] = {"kvt"};
    EXPECT_EQ(RunKvt(1, argv), 0);
    // If the button was never pressed the timer is still installed and would fire during a later
    // test's launcher.
    if (!g_cancelPressed) {
        g_source_remove(source);
    }
    EXPECT_TRUE(g_cancelPressed);

    bool mark = false;
    const auto lines = kvt_test::LogLines(kvt_test::ReadFile(kvt_test::InProcessLog()), &mark);
    EXPECT_TRUE(mark);
    // A cancelled run opens no window and loads nothing that could add a line.
    ASSERT_EQ(lines.size(), 3u);
    // The session texts begin with a space of their own, so two spaces follow the time there and
    // one in the media line.
    const std::regex started(R"(\d\d:\d\d:\d\d  New Logging Session started)");
    const std::regex media(R"(\d\d:\d\d:\d\d Media folder: )" + std::string(KVT_OUTPUT_DIR) + "/");
    const std::regex ended(R"(\d\d:\d\d:\d\d  Logging Session has ended)");
    EXPECT_TRUE(std::regex_match(lines[0], started)) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], media)) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], ended)) << lines[2];
}

// Searches depth first, the root before its children, and returns null when no widget has the
// name. A widget that was given no name answers with its type's name, such as GtkButton. The
// search stops at the first match, yet still frees the child list it was given.
GtkWidget* FindNamed(GtkWidget* root, const std::string& name) {
    if (name == gtk_widget_get_name(root)) {
        return root;
    }
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(root)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(root));
        for (GList* child = children; child != nullptr && found == nullptr; child = child->next) {
            found = FindNamed(GTK_WIDGET(child->data), name);
        }
        g_list_free(children);
    }
    return found;
}

// Once true it ends both the loop over the windows and the timer, so OK is clicked once.
bool g_okPressed = false;

// Presses OK on the launcher once it is on the screen.
gboolean PressOk(gpointer) {
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr && !g_okPressed; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        const char* title = gtk_window_get_title(window);
        if (gtk_widget_get_mapped(GTK_WIDGET(window)) && title &&
            std::string(title) == "Korvane - KVT") {
            // A launcher without this button yet counts as not ready, and the next tick looks
            // again.
            if (GtkWidget* ok = FindNamed(GTK_WIDGET(window), "control-1")) {
                gtk_button_clicked(GTK_BUTTON(ok));
                g_okPressed = true;
            }
        }
    }
    g_list_free(toplevels);
    return g_okPressed ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

TEST_F(ProgramRunTest, OkInTheLauncherOpensTheWindowAndEscapeEndsTheRun) {
    kvt_test::LogLock lock;
    // The render window on SDL's offscreen driver, the dialog on the test's X server.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const guint source = g_timeout_add(100, &PressOk, nullptr);
    std::atomic<bool> finished{false};
    // RunKvt holds the test's thread until the run ends, so Escape has to come from another one.
    // SDL allows events to be pushed from any thread.
    std::thread user([&] {
        // At most 200 steps of 100 ms, so the thread gives up after about 20 seconds.
        for (int i = 0; i < 200 && !finished; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // From step 20 on, about 2.1 seconds after the start, and only once SDL has its event
            // system. The key is sent again on each step until the run has ended, so one that
            // arrives too early to be heeded does no harm.
            if (g_okPressed && i >= 20 && SDL_WasInit(SDL_INIT_EVENTS)) {
                SDL_Event key{};
                // Only the release is sent, so the run has to end on key-up without having seen
                // the key go down.
                key.type = SDL_KEYUP;
                key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
                key.key.keysym.sym = SDLK_ESCAPE;
                SDL_PushEvent(&key);
            }
        }
    });
    const char* argv[] = {"kvt", "--mute"};
    EXPECT_EQ(RunKvt(2, argv), 0);
    // Set before the join, so that the thread stops at its next step and does not push keys for
    // the rest of its 20 seconds. The join must come before the end of the test, since the thread
    // refers to its local variables.
    finished = true;
    user.join();
    if (!g_okPressed) {
        g_source_remove(source);
    }
    EXPECT_TRUE(g_okPressed);
    // What the dialog chose by default, with the switch from the line on top.
    EXPECT_EQ(g_displaySettings.windowed, 1);
    EXPECT_EQ(g_displaySettings.verticalSync, VSYNC_DEFAULT);
    EXPECT_FLOAT_EQ(g_displaySettings.detailFactor, 1.0f);
    // This one comes from --mute on the command line and has to survive the settings taken from
    // the dialog.
    EXPECT_EQ(g_displaySettings.mute, 1);
    bool mark = false;
    const auto lines = kvt_test::LogLines(kvt_test::ReadFile(kvt_test::InProcessLog()), &mark);
    // A run with a window may log more in between, so only a minimum is asked for and the closing
    // line is looked up from the end.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines.back().find(" Logging Session has ended"), std::string::npos);
}

} // namespace

/*
 * Checks how ParseCommandLine turns an argument list into an sCommandLine, and the texts printed
 * for the usage, the version and an error. Accepted lists go through a helper that puts the
 * program's name in front; they must return 0, and the fields they set or leave alone are then
 * compared. Refused lists go to the parser directly, because those tests need the error text as
 * well as status 2. Several tests parse into one record again and again, so the parser must also
 * reset what an earlier call stored there.
 */
#include "Application/CKCommandLine.h"
#include "Application/ProgramVersion.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Builds argv as main would get it, with the program's name at index 0, so an empty list gives a
// count of 1. Unlike main's argv it has no null pointer after the last argument, so the parser has
// to stop by the count. The error text is dropped: callers here look only at the status and the
// record.
int Parse(std::initializer_list<const char*> arguments, sCommandLine& out) {
    std::vector<const char*> argv = {"kvt"};
    argv.insert(argv.end(), arguments);
    std::string error;
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, error);
}

TEST(CKCommandLineTest, NoArgumentsRunTheLauncherWithTheDialogsDefaults) {
    sCommandLine line;
    ASSERT_EQ(Parse({}, line), 0);
    EXPECT_EQ(line.mode, sCommandLine::eMode::RUN);
    EXPECT_FALSE(line.noLauncher);
    EXPECT_EQ(line.settings.width, 1024);
    EXPECT_EQ(line.settings.height, 768);
    EXPECT_EQ(line.settings.windowed, 1);
    EXPECT_EQ(line.settings.verticalSync, VSYNC_DEFAULT);
    EXPECT_EQ(line.settings.maxAnisotropy, 0);
    // The same factor that DetailFactorForQuality gives for level 0.
    EXPECT_FLOAT_EQ(line.settings.detailFactor, 1.0f);
    EXPECT_EQ(line.settings.mute, 0);
    EXPECT_EQ(line.settings.loop, 0);
}

TEST(CKCommandLineTest, TheDisplayOptionsFillTheSettingsRecord) {
    sCommandLine line;
    // --no-launcher has to be there, as display options without it are refused. The size, window
    // mode, vsync, anisotropy, detail, mute and loop values all differ from the defaults checked
    // above, so an option that was read but not stored would fail here.
    ASSERT_EQ(
        Parse({"--no-launcher", "--fullscreen", "--size", "1280x1024", "--refresh", "60", "--vsync",
               "off", "--aniso", "4", "--quality", "3", "--mute", "--loop", "--ref", "--dev"},
              line),
        0);
    EXPECT_TRUE(line.noLauncher);
    EXPECT_TRUE(line.development);
    EXPECT_EQ(line.settings.windowed, 0);
    EXPECT_EQ(line.settings.width, 1280);
    EXPECT_EQ(line.settings.height, 1024);
    EXPECT_EQ(line.settings.refreshRate, 60);
    EXPECT_EQ(line.settings.verticalSync, VSYNC_OFF);
    EXPECT_EQ(line.settings.maxAnisotropy, 4);
    EXPECT_FLOAT_EQ(line.settings.detailFactor, 3.0f);
    EXPECT_EQ(line.settings.mute, 1);
    EXPECT_EQ(line.settings.loop, 1);
    EXPECT_EQ(line.settings.referenceDevice, 1);
}

TEST(CKCommandLineTest, QualityLevelsMapAsTheDialogsList) {
    // Quality runs from -2 to 3, so q + 2 is the index: -2 reads entry 0 (0.25), 0 reads entry 2
    // (1.0) and 3 reads entry 5 (3.0).
    const float expected[] = {0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f};
    for (int q = -2; q <= 3; ++q) {
        EXPECT_FLOAT_EQ(DetailFactorForQuality(q), expected[q + 2]) << q;
    }
    // A level outside the table falls back to 1.0 here, whereas on the command line --quality 4 is
    // an error.
    EXPECT_FLOAT_EQ(DetailFactorForQuality(7), 1.0f);
}

TEST(CKCommandLineTest, CaptureScreenshotExecAndHelp) {
    sCommandLine line;
    // Capture takes --size and --quality without --no-launcher. The -2 must be read as the value
    // of --quality although it starts with a dash.
    ASSERT_EQ(Parse({"--capture", "out", "--fps", "10", "--from", "1.5", "--to", "3.5", "--size",
                     "320x240", "--quality", "-2"},
                    line),
              0);
    EXPECT_EQ(line.mode, sCommandLine::eMode::CAPTURE);
    EXPECT_EQ(line.captureTarget, "out");
    EXPECT_FALSE(line.CaptureToVideo());
    EXPECT_EQ(line.framesPerSecond, 10);
    EXPECT_FLOAT_EQ(line.from, 1.5f);
    EXPECT_FLOAT_EQ(line.to, 3.5f);
    EXPECT_TRUE(line.sizeGiven);
    EXPECT_FLOAT_EQ(line.settings.detailFactor, 0.25f);

    // The target alone decides between frames and video: film.mp4 is a video, out is not.
    ASSERT_EQ(Parse({"--capture", "film.mp4", "--fps", "30"}, line), 0);
    EXPECT_TRUE(line.CaptureToVideo());
    // A negative end means that no --to was given. The 3.5 of the previous parse must be gone,
    // since the record is the same one.
    EXPECT_LT(line.to, 0.0f);
    EXPECT_FALSE(line.overwrite);

    // A lone dash is accepted as the target and not taken for an option, and it does not count as
    // a video.
    ASSERT_EQ(Parse({"--capture", "-", "--fps", "60", "--overwrite"}, line), 0);
    EXPECT_EQ(line.mode, sCommandLine::eMode::CAPTURE);
    EXPECT_EQ(line.captureTarget, "-");
    EXPECT_FALSE(line.CaptureToVideo());
    EXPECT_TRUE(line.overwrite);

    ASSERT_EQ(Parse({"--screenshot", "a.png", "--at", "12"}, line), 0);
    EXPECT_EQ(line.mode, sCommandLine::eMode::SCREENSHOT);
    EXPECT_FLOAT_EQ(line.at, 12.0f);
    EXPECT_TRUE(line.hidden.empty());

    // --hide may be repeated and may stand on either side of --at. The names are kept in the order
    // given, with an index in brackets left as part of the name.
    ASSERT_EQ(Parse({"--screenshot", "a.png", "--hide", "greebleA", "--at", "80", "--hide",
                     "greetingsTags[30]"},
                    line),
              0);
    EXPECT_EQ(line.hidden, (std::vector<std::string>{"greebleA", "greetingsTags[30]"}));

    // Each --exec adds one line, in order; here the dash is stored like any other line.
    ASSERT_EQ(Parse({"--exec", "stat timeline", "--exec", "-"}, line), 0);
    EXPECT_EQ(line.mode, sCommandLine::eMode::EXEC);
    EXPECT_EQ(line.execLines, (std::vector<std::string>{"stat timeline", "-"}));

    ASSERT_EQ(Parse({"--help"}, line), 0);
    EXPECT_EQ(line.mode, sCommandLine::eMode::HELP);

    ASSERT_EQ(Parse({"--version"}, line), 0);
    EXPECT_EQ(line.mode, sCommandLine::eMode::VERSION);
    // --help wins over --version, whatever their order.
    ASSERT_EQ(Parse({"--version", "--help"}, line), 0);
    EXPECT_EQ(line.mode, sCommandLine::eMode::HELP);
}

TEST(CKCommandLineTest, JobsSlicesAndTheJoin) {
    sCommandLine line;
    // Zero stands for not given in both fields. It cannot come from the options themselves, as
    // --jobs 0 and --slice 1/0 are refused.
    ASSERT_EQ(Parse({"--capture", "out", "--fps", "30"}, line), 0);
    EXPECT_EQ(line.jobs, 0);
    EXPECT_EQ(line.slices, 0);

    // Slices count from 1, so 3/8 is the third of eight; 0/4 and 5/4 are among the refused inputs
    // below.
    ASSERT_EQ(Parse({"--capture", "piece", "--slice", "3/8", "--jobs", "2", "--fps", "30"}, line),
              0);
    EXPECT_EQ(line.jobs, 2);
    EXPECT_EQ(line.slice, 3);
    EXPECT_EQ(line.slices, 8);

    // Pieces run up to the next option, whatever their names look like.
    ASSERT_EQ(Parse({"--join", "film.mp4", "a", "b c", "-", "--overwrite"}, line), 0);
    EXPECT_EQ(line.mode, sCommandLine::eMode::JOIN);
    // When joining, captureTarget holds the film to be made, which is the first value after
    // --join; the values after it are the pieces.
    EXPECT_EQ(line.captureTarget, "film.mp4");
    EXPECT_EQ(line.joinPieces, (std::vector<std::string>{"a", "b c", "-"}));
    EXPECT_TRUE(line.overwrite);
}

TEST(CKCommandLineTest, AnErrorSaysWhyAndPointsAtTheUsage) {
    sCommandLine line;
    std::string error;
    // Calls the parser directly because the helper drops the error text. The count of 2 includes
    // the program's name.
    const char* argv[] = {"kvt", "--frobnicate"};
    ASSERT_EQ(ParseCommandLine(2, argv, line, error), 2);
    EXPECT_EQ(CommandLineErrorText(error), "kvt: unknown option --frobnicate\nTry 'kvt --help'.\n");
    // The usage itself is only for --help, and it lists --version.
    EXPECT_EQ(CommandLineErrorText(error).find("usage"), std::string::npos);
    EXPECT_NE(std::string(CommandLineUsage()).find("--version"), std::string::npos);
}

TEST(CKCommandLineTest, TheVersionLineNamesTheProgram) {
    const std::string version = CommandLineVersion();
    ASSERT_FALSE(version.empty());
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(version.rfind(std::string("kvt ") + ProgramVersion(), 0), 0u) << version;
    EXPECT_EQ(version.back(), '\n');
    // The first newline is also the last character, so the version is exactly one line.
    EXPECT_EQ(version.find('\n'), version.size() - 1);
}

TEST(CKCommandLineTest, BenchmarkTakesItsWindowsSizeAndDisplay) {
    sCommandLine line;
    ASSERT_EQ(Parse({"--benchmark"}, line), 0);
    EXPECT_EQ(line.mode, sCommandLine::eMode::BENCHMARK);
    // Without --at a benchmark gets this built-in list of 14 start times. The comparison is exact,
    // so a changed time or order has to be changed here too.
    EXPECT_EQ(line.benchmarkWindows,
              (std::vector<float>{5, 20, 40, 60, 70, 85, 100, 115, 125, 138, 150, 180, 210, 238}));
    EXPECT_FLOAT_EQ(line.benchmarkSeconds, 2.0f);
    EXPECT_FALSE(line.benchmarkOnWindow);
    EXPECT_TRUE(line.benchmarkCsvPath.empty());
    EXPECT_EQ(line.benchmarkCores, 0);
    EXPECT_FALSE(line.benchmarkParts);

    // --at comes before --benchmark to show that the mode need not be known first. The times stay
    // in the order given, 40 before 5.5, and are not sorted.
    ASSERT_EQ(Parse({"--at", "40,5.5", "--benchmark", "--size", "1920x1080", "--quality", "1",
                     "--seconds", "0.5", "--fullscreen", "--out", "frames.csv", "--hide", "linesA",
                     "--cores", "2", "--parts"},
                    line),
              0);
    EXPECT_EQ(line.mode, sCommandLine::eMode::BENCHMARK);
    EXPECT_EQ(line.benchmarkWindows, (std::vector<float>{40.0f, 5.5f}));
    EXPECT_FLOAT_EQ(line.benchmarkSeconds, 0.5f);
    EXPECT_TRUE(line.benchmarkOnWindow);
    EXPECT_EQ(line.settings.windowed, 0);
    EXPECT_EQ(line.settings.width, 1920);
    EXPECT_FLOAT_EQ(line.settings.detailFactor, 1.5f);
    EXPECT_EQ(line.benchmarkCsvPath, "frames.csv");
    EXPECT_EQ(line.hidden, std::vector<std::string>{"linesA"});
    EXPECT_EQ(line.benchmarkCores, 2);
    EXPECT_TRUE(line.benchmarkParts);

    // Asking for a window explicitly sets benchmarkOnWindow, although windowed is 1 by default as
    // well. The flag therefore records that a display option was given, not which one. The
    // fullscreen setting of the previous parse must be gone too.
    ASSERT_EQ(Parse({"--benchmark", "--windowed"}, line), 0);
    EXPECT_TRUE(line.benchmarkOnWindow);
    EXPECT_EQ(line.settings.windowed, 1);
}

TEST(CKCommandLineTest, BadInputIsRefusedWithStatusTwo) {
    // A row that tests one value also carries the options its mode needs, such as --fps 10 with
    // --capture; without them the line would be refused for that reason and the value would go
    // untested. Some rows hold input that is valid elsewhere: --at 1,2 is a list that only a
    // benchmark takes, and --size fits a capture but not --exec or --join.
    const std::vector<std::vector<const char*>> bad = {
        {"--bogus"},
        {"--size"},
        {"--no-launcher", "--size", "1024"},
        {"--no-launcher", "--size", "0x768"},
        {"--no-launcher", "--size", "1024x768x"},
        {"--no-launcher", "--size", "99999x768"},
        {"--no-launcher", "--refresh", "fast"},
        {"--no-launcher", "--vsync", "maybe"},
        {"--no-launcher", "--aniso", "3"},
        {"--no-launcher", "--aniso", "32"},
        {"--no-launcher", "--quality", "4"},
        {"--no-launcher", "--quality", "1.5"},
        {"--no-launcher", "--windowed", "--fullscreen"},
        {"--windowed"}, // display settings without --no-launcher
        {"--capture", "out"},
        {"--capture", "out", "--fps", "0"},
        {"--capture", "out", "--fps", "10", "--from", "-1"},
        {"--capture", "out", "--fps", "10", "--from", "nan"},
        {"--capture", "out", "--fps", "10", "--from", "3", "--to", "2"},
        {"--capture", "out", "--fps", "10", "--no-launcher"},
        {"--capture", "out", "--fps", "10", "--screenshot", "a.png", "--at", "1"},
        {"--screenshot", "a.png"},
        {"--screenshot", "a.png", "--at", "1", "--overwrite"},
        {"--overwrite"},
        {"--fps", "10"},
        {"--at", "3"},
        {"--screenshot", "a.png", "--at", "3", "--hide"},
        {"--screenshot", "a.png", "--at", "3", "--hide", ""},
        {"--contact-sheet", "a.png", "--hide", "titleTag"},
        {"--hide", "titleTag"},
        {"--exec", "echo", "--size", "640x480"},
        {"--benchmark", "--at", "5,,20"},
        {"--benchmark", "--at", "5,-1"},
        {"--benchmark", "--seconds", "0"},
        {"--benchmark", "--vsync", "off"},
        {"--benchmark", "--no-launcher"},
        {"--benchmark", "--fps", "30"},
        {"--benchmark", "--screenshot", "a.png", "--at", "1"},
        {"--benchmark", "--out", ""},
        {"--benchmark", "--hide"},
        {"--benchmark", "--cores", "0"},
        {"--benchmark", "--cores", "2.5"},
        {"--benchmark", "--cores"},
        {"--screenshot", "a.png", "--at", "1", "--cores", "2"},
        {"--screenshot", "a.png", "--at", "1", "--parts"},
        {"--seconds", "2"},
        {"--screenshot", "a.png", "--at", "1,2"},
        {"--capture", "out", "--fps", "10", "--jobs", "0"},
        {"--capture", "out", "--fps", "10", "--jobs", "-3"},
        {"--capture", "out", "--fps", "10", "--jobs", "257"},
        {"--capture", "out", "--fps", "10", "--jobs", "2x"},
        {"--jobs", "2"},
        {"--capture", "out", "--fps", "10", "--slice", "0/4"},
        {"--capture", "out", "--fps", "10", "--slice", "5/4"},
        {"--capture", "out", "--fps", "10", "--slice", "1/0"},
        {"--capture", "out", "--fps", "10", "--slice", "4"},
        {"--capture", "out", "--fps", "10", "--slice", "1/4/2"},
        {"--capture", "out", "--fps", "10", "--slice", "/4"},
        {"--capture", "out", "--fps", "10", "--slice", "1/-4"},
        {"--capture", "out", "--fps", "10", "--slice", "1/100001"},
        // A piece is a folder of frames: the join makes the video.
        {"--capture", "film.mp4", "--fps", "10", "--slice", "1/4"},
        {"--capture", "-", "--fps", "10", "--slice", "1/4"},
        {"--slice", "1/4"},
        {"--join"},
        {"--join", "film.mp4"},
        {"--join", "film.mp4", "--overwrite"},
        {"--join", "film.mp4", "a", "--fps", "30"},
        {"--join", "film.mp4", "a", "--size", "640x360"},
        {"--join", "film.mp4", "a", "--capture", "b", "--fps", "30"},
    };
    // Each row gets a fresh record and error string, so nothing carries over from the row before.
    // EXPECT lets the loop go on after a failure, and the first two arguments are printed to tell
    // which row it was. Printing arguments[0] needs every row to hold at least one argument.
    for (const auto& arguments : bad) {
        std::vector<const char*> argv = {"kvt"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        sCommandLine line;
        std::string error;
        EXPECT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), line, error), 2)
            << arguments[0] << " " << (arguments.size() > 1 ? arguments[1] : "");
        // The status alone is not enough: the user must also be told a reason.
        EXPECT_FALSE(error.empty());
    }
}

} // namespace

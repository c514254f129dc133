// Captures run for real: videos streamed into ffmpeg and read back with ffprobe, the YUV4MPEG2
// stream, the checks made before the first frame, and captures stopped by SIGINT and SIGTERM.
#include "tests/Application/Program/ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>

// Runs the built program as a child process and judges it by its exit status, its standard error
// and the files it leaves. Most tests go through RunProgram, which waits for the program to end;
// the ones that interrupt a capture go through RunAndStop, which reads the progress as it comes
// and sends the signal in the middle. The fixture gives each test an empty folder of its own, and
// the helpers list, read or search that folder afterwards. Expected frame counts follow from the
// span and the rate: seconds 1 to 4 at 10 frames/s are 30 frames.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using kvt_test::Quoted;
using kvt_test::RunProgram;

// The folder is named after the running test, so two tests never share files. It is emptied before
// a test and not after it, so the results of the last run stay on disk.
struct CaptureRunTest : ::testing::Test {
    fs::path folder;
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::path(KVT_BINARY_DIR) / "tests" / "capture" / info->name();
        // Leftovers of an earlier run would break the exact comparisons with Files(), and a target
        // that already exists is refused without --overwrite.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    // The names in the folder, but for the run's own notes.
    std::vector<std::string> Files() const {
        // Only the top level is listed: a subfolder counts as one name, and what lies in it is not
        // seen.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name != "stdout.txt" && name != "stderr.txt") {
                names.push_back(name);
            }
        }
        // A directory iterator gives the names in no set order, while the tests compare with lists
        // written in alphabetical order.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Every file of the folder by name, with its bytes.
std::map<std::string, std::string> FolderContents(const fs::path& path) {
    // Two of these maps are equal only if both the names and the bytes agree, so one comparison of
    // folders also catches a file too many or too few. Subfolders are not entered.
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(path)) {
        contents[entry.path().filename().string()] = kvt_test::ReadFile(entry.path().string());
    }
    return contents;
}

using kvt_test::DecodeVideo;
using kvt_test::Output;
using kvt_test::Probe;
using kvt_test::sRgbFrames;
using kvt_test::sStreamFacts;

// The mean difference per channel between a decoded frame and a PNG frame.
double MeanDifference(const std::uint8_t* rgb, const fs::path& png) {
    // The size comes from the PNG alone, so `rgb` must hold at least width x height x 3 bytes,
    // packed without padding between rows.
    int w = 0;
    int h = 0;
    int channels = 0;
    // The last argument asks for three channels whatever the PNG holds, so that byte i means the
    // same channel in both pictures.
    stbi_uc* pixels = stbi_load(png.string().c_str(), &w, &h, &channels, 3);
    if (!pixels) {
        // An unreadable PNG counts as very far from anything. In the encoder test the loss and the
        // distance of the other frame are then both 1e9, and the check that the second is larger
        // by more than 1 fails.
        return 1e9;
    }
    double sum = 0.0;
    for (int i = 0; i < w * h * 3; ++i) {
        sum += std::abs(static_cast<int>(pixels[i]) - static_cast<int>(rgb[i]));
    }
    stbi_image_free(pixels);
    return sum / (w * h * 3);
}

// The program started with standard error on a pipe; SIGNAL is sent once the progress shows
// that some frames are done. The exit status, and what it wrote on standard error.
struct sStoppedRun {
    // Stays -1 when the pipe or the start of the program failed. No exit status has that value, so
    // a caller's comparison fails.
    int status = -1;
    std::string err;
};

// Standard error is read until its end, which also keeps the program from blocking on a full pipe.
// The signal goes out once, at the first sight of "frame "; if that text never comes, nothing is
// sent and the program runs to its own end.
sStoppedRun RunAndStop(const std::vector<std::string>& arguments, int signal, bool twice = false) {
    // This list must be complete before `argv` is filled: the pointers go into its strings, and
    // growing it afterwards could move them.
    std::vector<std::string> all = {kvt_test::ProgramDir() + "/kvt"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    int err[2];
    sStoppedRun run;
    if (pipe(err) != 0) {
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The actions are carried out in the child in the order they are added. Standard input and
    // output go to /dev/null, so only standard error reaches the test.
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    pid_t child = -1;
    // argv[0] is used as a path, without a search through PATH. The result is an error number,
    // with 0 for success.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its own copy of the write end. While it stayed open, read() would
    // never report the end and the loop below would hang.
    close(err[1]);
    if (spawned != 0) {
        close(err[0]);
        return run;
    }
    bool sent = false;
    char buffer[4096];
    ssize_t got = 0;
    // The end comes when no process holds the write end any more, so a helper process that
    // inherited it keeps the loop going too.
    while ((got = read(err[0], buffer, sizeof(buffer))) > 0) {
        // The text is gathered and searched as a whole, so "frame " is found even when it is split
        // between two reads.
        run.err.append(buffer, static_cast<std::size_t>(got));
        // The first progress line comes at a tenth of the frames.
        if (!sent && run.err.find("frame ") != std::string::npos) {
            // The signal goes to the one process that was started, not to its process group;
            // stopping its helpers is up to that process.
            kill(child, signal);
            if (twice) {
                // Two equal signals that are pending at once merge into one. The pause of 20 ms
                // gives the first time to be delivered, so that the second arrives as a signal of
                // its own.
                usleep(20000);
                kill(child, signal);
            }
            sent = true;
        }
    }
    close(err[0]);
    // SIGINT is 2 and SIGTERM is 15, so they give 130 and 143. A program that handles the signal
    // and exits with 130 itself looks the same here as one the signal ended.
    int status = 0;
    waitpid(child, &status, 0);
    // A run the signal ended reports as a shell would: 128 + the signal.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// Processes whose command line names `text`.
int ProcessesNaming(const std::string& text) {
    // Looks at every process of the machine through /proc, so `text` should be something no
    // unrelated command line holds, such as the full path of a test's folder.
    int found = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only the names made of digits alone are processes; /proc holds other entries as well.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // The arguments in cmdline are separated by null bytes. With spaces in their place the
        // line reads as it was typed, and `text` may span several arguments.
        std::string line = kvt_test::ReadFile((entry.path() / "cmdline").string());
        std::replace(line.begin(), line.end(), '\0', ' ');
        found += line.find(text) != std::string::npos ? 1 : 0;
    }
    return found;
}

// Files a run left under a temporary name, anywhere below `folder`.
std::vector<std::string> Unfinished(const fs::path& folder) {
    // A name counts if it begins with a dot and has ".kvt-" in it: ".film.kvt-1" does,
    // "film.kvt-1" does not. The search goes into subfolders because a capture may write inside
    // its target as well as beside it. Whole paths are returned, so a failed comparison shows
    // where the file is.
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 1 && name[0] == '.' && name.find(".kvt-") != std::string::npos) {
            left.push_back(entry.path().string());
        }
    }
    return left;
}

TEST_F(CaptureRunTest, EachKindOfVideoHoldsEveryFrameAndTheSoundOfItsSpan) {
    kvt_test::LogLock lock;
    // The three videos pile up in one folder, and the list of files is checked once after the
    // loop, so a leftover of any of the runs shows there.
    for (const char* name : {"film.mp4", "film.mkv", "film.webm"}) {
        const fs::path video = folder / name;
        const auto run = RunProgram({"--capture", video.string(), "--fps", "10", "--from", "1",
                                     "--to", "4", "--size", "160x90"},
                                    folder.string());
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
        const sStreamFacts picture = Probe(video, "v");
        const sStreamFacts sound = Probe(video, "a");
        EXPECT_EQ(picture.frames, 30) << name;
        EXPECT_NEAR(picture.duration, 3.0, 0.01) << name;
        // Within one frame of the picture.
        EXPECT_NEAR(sound.duration, picture.duration, 0.1) << name;
        // A progress line for every tenth, nothing rewritten in place off a terminal.
        EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("frame 30/30"), std::string::npos) << run.err;
        // The text stops before the time taken, which differs from run to run.
        EXPECT_NE(run.err.find("kvt: captured 30 frames, 3.00 s of the music at 10 frames/s, "
                               "into " +
                               video.string() + " in "),
                  std::string::npos)
            << run.err;
    }
    // No frame and no temporary file was left anywhere beside the videos.
    EXPECT_EQ(Files(), (std::vector<std::string>{"film.mkv", "film.mp4", "film.webm"}));
}

TEST_F(CaptureRunTest, TheVideosFramesAreTheFolderCapturesAfterTheSameEncoder) {
    kvt_test::LogLock lock;
    // Both captures get the same span, so frame i of the video and frame i of the folder show the
    // same moment: 2 s at 10 frames/s, 20 frames.
    const std::vector<std::string> span = {"--fps", "10", "--from", "20",
                                           "--to",  "22", "--size", "320x180"};
    std::vector<std::string> video = {"--capture", (folder / "film.mp4").string()};
    std::vector<std::string> frames = {"--capture", (folder / "frames").string()};
    video.insert(video.end(), span.begin(), span.end());
    frames.insert(frames.end(), span.begin(), span.end());
    ASSERT_EQ(RunProgram(video, folder.string()).status, 0);
    ASSERT_EQ(RunProgram(frames, folder.string()).status, 0);
    // The folder's frames through the encoder settings of an .mp4 capture.
    const fs::path reference = folder / "reference.mp4";
    // The codec, pixel format, preset, quality and thread count have to follow what the program
    // uses for .mp4; otherwise the two encodings lose different amounts and the limits below no
    // longer mean anything. If this command fails, the count of the decoded reference stops the
    // test.
    Output("ffmpeg -v error -framerate 10 -i " + Quoted((folder / "frames").string()) +
           "/frame_%06d.png -c:v libx264 -pix_fmt yuv420p -preset veryfast -crf 18 -threads 4 " +
           Quoted(reference.string()));
    const sRgbFrames streamed = DecodeVideo(folder / "film.mp4", 320, 180);
    const sRgbFrames encoded = DecodeVideo(reference, 320, 180);
    // Both counts are asserted because the loop reads frames up to number 19 without asking again.
    ASSERT_EQ(streamed.Count(), 20);
    ASSERT_EQ(encoded.Count(), 20);
    // The first frame, one in between and the last. Each is also set against the frame ten away,
    // wrapping round at 20: 0 with 10, 7 with 17 and 19 with 9.
    for (int i : {0, 7, 19}) {
        char name[32];
        std::snprintf(name, sizeof(name), "frame_%06d.png", i);
        const fs::path png = folder / "frames" / name;
        // Both encodings lose about the same against the frame itself...
        const double loss = MeanDifference(encoded.Frame(i), png);
        // Differences are in steps of 0 to 255. The encoding is lossy, so the streamed frame need
        // not match the PNG; it may only be up to half a step worse than the reference is.
        EXPECT_LT(MeanDifference(streamed.Frame(i), png), loss + 0.5) << "frame " << i;
        // ...and are nearly the same picture.
        double between = 0.0;
        const std::size_t size = static_cast<std::size_t>(320) * 180 * 3;
        for (std::size_t b = 0; b < size; ++b) {
            between += std::abs(streamed.Frame(i)[b] - encoded.Frame(i)[b]);
        }
        EXPECT_LT(between / size, 1.0) << "frame " << i;
        // The comparison tells frames apart: the frame ten away is further off.
        EXPECT_GT(MeanDifference(streamed.Frame((i + 10) % 20), png), loss + 1.0) << i;
    }
}

TEST_F(CaptureRunTest, AYuvStreamGoesToStandardOutputOrIntoAFile) {
    kvt_test::LogLock lock;
    // Without --from the capture begins at the start: 2 s at 10 frames/s are 20 frames.
    const auto piped = RunProgram({"--capture", "-", "--fps", "10", "--to", "2", "--size", "64x36"},
                                  folder.string());
    ASSERT_EQ(piped.status, 0) << piped.err;
    const std::string header = "YUV4MPEG2 W64 H36 F10:1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n";
    ASSERT_EQ(piped.out.compare(0, header.size(), header), 0);
    // Each frame is the 6 bytes of "FRAME\n" and 64 x 36 x 3 / 2 = 3456 bytes of picture, so 20
    // frames take 69240 bytes after the header. The exact size also shows that no message got into
    // the stream on standard output.
    EXPECT_EQ(piped.out.size(), header.size() + 20 * (6 + 64 * 36 * 3 / 2));
    EXPECT_EQ(piped.out.compare(header.size(), 6, "FRAME\n"), 0);

    const fs::path file = folder / "film.y4m";
    const auto written =
        RunProgram({"--capture", file.string(), "--fps", "10", "--to", "2", "--size", "64x36"},
                   folder.string());
    ASSERT_EQ(written.status, 0) << written.err;
    // Equal bytes from two separate runs: the frames must depend on neither the target nor the
    // run.
    EXPECT_EQ(kvt_test::ReadFile(file.string()), piped.out);
    // Another reader takes it as it is.
    EXPECT_EQ(Probe(file, "v").frames, 20);
}

TEST_F(CaptureRunTest, WhatCannotWorkIsRefusedBeforeTheFirstFrame) {
    kvt_test::LogLock lock;
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the program starts.
    std::ofstream(folder / "old.mp4") << "earlier video";
    fs::create_directories(folder / "frames");
    std::ofstream(folder / "frames" / "frame_000000.png") << "earlier frame";
    // Each case pairs a command line with a piece of the message it must give. The second argument
    // is the target, or the picture asked for, and serves as the label of a failure.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--capture", (folder / "odd.mp4").string(), "--fps", "10", "--size", "321x181"},
         "nearest size that works is 320x180"},
        {{"--capture", (folder / "odd.y4m").string(), "--fps", "10", "--size", "320x181"},
         "nearest size that works is 320x180"},
        {{"--capture", (folder / "old.mp4").string(), "--fps", "10"}, "--overwrite"},
        {{"--capture", (folder / "frames").string(), "--fps", "10"}, "--overwrite"},
        {{"--capture", "/nonexistent/film.mp4", "--fps", "10"}, "does not exist"},
        {{"--screenshot", (folder / "shot.jpg").string(), "--at", "1"}, "not a .png name"},
        {{"--contact-sheet", "/nonexistent/s.png"}, "does not exist"},
    };
    for (const auto& c : cases) {
        const auto run = RunProgram(c.arguments, folder.string());
        EXPECT_EQ(run.status, 1) << c.arguments[1];
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Refused before the demo was made: no frame was rendered.
        EXPECT_EQ(run.err.find("frame "), std::string::npos) << run.err;
    }
    // Exactly what was there before: no refused target was created, not even empty.
    EXPECT_EQ(Files(), (std::vector<std::string>{"frames", "old.mp4"}));
    EXPECT_EQ(kvt_test::ReadFile((folder / "old.mp4").string()), "earlier video");
    EXPECT_EQ(kvt_test::ReadFile((folder / "frames" / "frame_000000.png").string()),
              "earlier frame");
}

TEST_F(CaptureRunTest, AnEncoderThatFailsIsReportedWithItsOwnMessageAndLeavesNothing) {
    kvt_test::LogLock lock;
    // An ffmpeg that has the encoders but refuses the job, as one with a broken library would.
    const fs::path bin = folder / "bin";
    fs::create_directories(bin);
    {
        // The inner block closes the stream, so the script is written out in full before anything
        // tries to run it.
        std::ofstream script(bin / "ffmpeg");
        // Asked for its encoders, the script lists libx264 and aac and succeeds, which takes the
        // program past that check. Any other call prints an error and exits with 1, so the failure
        // comes from the encoding itself.
        script << "#!/bin/sh\n"
                  "case \"$*\" in *-encoders*) printf ' V....D libx264  H.264\\n A..... aac  "
                  "AAC\\n'; exit 0;; esac\n"
                  "echo 'Error initializing output stream: broken encoder' >&2\n"
                  "exit 1\n";
    }
    // A file made by a stream is not executable, and the program could not start it as ffmpeg.
    fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
    // The folder of the script comes first in PATH, so it is found before an installed ffmpeg; the
    // system folders stay for the other tools.
    const auto run = RunProgram({"--capture", (folder / "film.mp4").string(), "--fps", "10", "--to",
                                 "5", "--size", "64x36"},
                                folder.string(), "PATH=" + bin.string() + ":/usr/bin:/bin");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("ffmpeg could not make"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("broken encoder"), std::string::npos) << run.err;
    EXPECT_EQ(Files(), (std::vector<std::string>{"bin"}));
}

TEST_F(CaptureRunTest, OverwriteReplacesTheVideoAndRemovesStaleFrames) {
    kvt_test::LogLock lock;
    std::ofstream(folder / "old.mp4") << "earlier video";
    const fs::path frames = folder / "frames";
    fs::create_directories(frames);
    // The new capture makes 10 frames, numbers 0 to 9. Numbers 0 and 9 are therefore replaced, 10
    // and 99 are stale, and the text file is not a frame at all.
    for (const char* name : {"frame_000000.png", "frame_000009.png", "frame_000010.png",
                             "frame_000099.png", "notes.txt"}) {
        std::ofstream(frames / name) << "earlier";
    }
    const auto video = RunProgram({"--capture", (folder / "old.mp4").string(), "--fps", "10",
                                   "--to", "1", "--size", "64x36", "--overwrite"},
                                  folder.string());
    ASSERT_EQ(video.status, 0) << video.err;
    EXPECT_EQ(Probe(folder / "old.mp4", "v").frames, 10);
    const auto folderRun = RunProgram({"--capture", frames.string(), "--fps", "10", "--to", "1",
                                       "--size", "64x36", "--overwrite"},
                                      folder.string());
    ASSERT_EQ(folderRun.status, 0) << folderRun.err;
    // The last frame of the new span: it must be written anew, not kept as it was.
    EXPECT_NE(kvt_test::ReadFile((frames / "frame_000009.png").string()), "earlier");
    EXPECT_FALSE(fs::exists(frames / "frame_000010.png"));
    EXPECT_FALSE(fs::exists(frames / "frame_000099.png"));
    EXPECT_TRUE(fs::exists(frames / "notes.txt"));
}

TEST_F(CaptureRunTest, AnInterruptedVideoKeepsWhatWasCapturedAndExitsWith130) {
    kvt_test::LogLock lock;
    const fs::path video = folder / "film.mp4";
    // The span has 1000 frames and the first progress line comes after about 100, so the signal
    // finds the capture far from its end.
    const sStoppedRun run = RunAndStop({"--capture", video.string(), "--fps", "10", "--to", "100",
                                        "--size", "160x90", "--jobs", "3"},
                                       SIGINT);
    EXPECT_EQ(run.status, 130) << run.err;
    std::smatch match;
    // The program's own message says how many frames it kept, and the video is measured against
    // that number, since the moment of the stop varies.
    ASSERT_TRUE(std::regex_search(run.err, match, std::regex("with its first ([0-9]+) frames")))
        << run.err;
    const long long kept = std::stoll(match[1]);
    EXPECT_GT(kept, 0);
    // Fewer than 1000 shows that the signal cut the capture short and it did not simply finish.
    EXPECT_LT(kept, 1000);
    const sStreamFacts picture = Probe(video, "v");
    EXPECT_EQ(picture.frames, kept);
    // The sound has to be cut to the frames kept: with 137 of them it lasts 13.7 s, give or take
    // one frame.
    EXPECT_NEAR(Probe(video, "a").duration, kept / 10.0, 0.1);
    // The video and nothing else: no temporary file.
    EXPECT_EQ(Files(), (std::vector<std::string>{"film.mp4"}));
}

TEST_F(CaptureRunTest, AnInterruptedFolderKeepsItsFramesWithTheirSoundAndExitsWith143) {
    kvt_test::LogLock lock;
    const fs::path frames = folder / "frames";
    const sStoppedRun run = RunAndStop({"--capture", frames.string(), "--fps", "10", "--to", "100",
                                        "--size", "160x90", "--jobs", "1"},
                                       SIGTERM);
    EXPECT_EQ(run.status, 143) << run.err;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.err, match, std::regex("kept ([0-9]+) frames"))) << run.err;
    const long long kept = std::stoll(match[1]);
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 1000);
    long long count = 0;
    for (const auto& entry : fs::directory_iterator(frames)) {
        // Only the .png files are counted, because the soundtrack lies in the same folder.
        count += entry.path().extension() == ".png" ? 1 : 0;
    }
    EXPECT_EQ(count, kept);
    // Numbering begins at 0, so the last of 137 frames is number 136, padded with three zeros to
    // frame_000136.png.
    EXPECT_TRUE(
        fs::exists(frames / ("frame_" + std::string(6 - std::to_string(kept - 1).size(), '0') +
                             std::to_string(kept - 1) + ".png")));
    // At 10 frames/s each picture spans 4410 samples of a soundtrack at 44100 per second, so the
    // sound ends exactly with the last frame kept.
    EXPECT_EQ(kvt_test::WavFrames(kvt_test::ReadFile((frames / "soundtrack.wav").string())),
              kept * 4410);
}

TEST_F(CaptureRunTest, AHangUpOrASecondSignalLeavesNoUnfinishedFile) {
    kvt_test::LogLock lock;
    // `status` is 128 + `signal`: 129 for SIGHUP, which is 1, and 143 for SIGTERM. The targets
    // cover a folder of frames, a raw stream and an encoded video.
    struct Case {
        const char* target;
        int signal;
        bool twice;
        int status;
    };
    const Case cases[] = {
        {"hung-up", SIGHUP, false, 129},
        {"twice", SIGTERM, true, 143},
        {"twice.y4m", SIGTERM, true, 143},
        {"twice.mp4", SIGTERM, true, 143},
    };
    for (const Case& c : cases) {
        const fs::path target = folder / c.target;
        const sStoppedRun run = RunAndStop({"--capture", target.string(), "--fps", "10", "--to",
                                            "100", "--size", "160x90", "--jobs", "1"},
                                           c.signal, c.twice);
        EXPECT_EQ(run.status, c.status) << c.target << ": " << run.err;
        // The whole test folder is searched after each case, so a file that one run leaves fails
        // the later cases too.
        EXPECT_EQ(Unfinished(folder), std::vector<std::string>{}) << c.target;
    }
    // Nor an encoder still writing into the folder once the run has gone: it is ended with the
    // run, not left to finish what it held (it is no child of this test, so it is looked for
    // among all processes, for a tenth of a second at most).
    bool encoding = true;
    // Five looks, 20 ms apart. The loop ends at the first look that finds no process with this
    // folder on its command line.
    for (int i = 0; i < 5 && encoding; ++i) {
        encoding = ProcessesNaming(folder.string()) > 0;
        if (encoding) {
            usleep(20000);
        }
    }
    EXPECT_FALSE(encoding);
    // A hang-up is a request to stop like SIGTERM: the frames and their sound are kept.
    EXPECT_TRUE(fs::exists(folder / "hung-up" / "soundtrack.wav"));
    EXPECT_TRUE(fs::exists(folder / "hung-up" / "frame_000000.png"));
}

TEST_F(CaptureRunTest, AStreamCutShortByAFileSizeLimitEndsWithItsLastWholeFrame) {
    kvt_test::LogLock lock;
    const fs::path film = folder / "film.y4m";
    // The limit is counted in blocks, 512 bytes each in a POSIX shell. That makes 20480 bytes,
    // room for the header and five frames of 3462 bytes with a sixth cut off. `exec` puts the
    // program in the shell's place, so it keeps the limit and its exit status is the one returned.
    const std::string command = "ulimit -f 40 && exec " + kvt_test::ProgramDir() +
                                "/kvt --capture " + film.string() +
                                " --fps 10 --to 100 --size 64x36 --jobs 1 </dev/null >/dev/null "
                                "2>" +
                                (folder / "stderr.txt").string();
    const int status = std::system(command.c_str());
    // Going over the limit raises SIGXFSZ, which ends a process by default. The program must get
    // past that and exit by itself after the failed write.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = kvt_test::ReadFile((folder / "stderr.txt").string());
    EXPECT_NE(err.find("File too large"), std::string::npos) << err;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(err, match, std::regex("with its first ([0-9]+) frames"))) << err;
    const std::string bytes = kvt_test::ReadFile(film.string());
    // The header ends with the first newline, which belongs to it.
    const std::size_t header = bytes.find('\n') + 1;
    // "FRAME\n" and 64 x 36 pixels of 4:2:0.
    const std::size_t frame = 6 + 64 * 36 * 3 / 2;
    // The file holds whole frames only, as many as the message says: the part of a frame that
    // still fitted under the limit must be gone.
    EXPECT_EQ(bytes.size(), header + std::stoul(match[1]) * frame);
    EXPECT_EQ(Unfinished(folder), std::vector<std::string>{});
}

TEST_F(CaptureRunTest, SeveralRenderProcessesMakeTheFramesOfOne) {
    kvt_test::LogLock lock;
    // The opening's particles carry state from frame to frame; the third second has a new scene.
    const std::vector<std::string> span = {"--fps", "15", "--to", "3", "--size", "160x90"};
    std::map<std::string, std::string> one;
    // The first round, with one process, sets the reference in `one`; the later rounds are
    // compared with it.
    for (const char* jobs : {"1", "3", "4"}) {
        const fs::path frames = folder / (std::string("jobs") + jobs);
        std::vector<std::string> arguments = {"--capture", frames.string(), "--jobs", jobs};
        arguments.insert(arguments.end(), span.begin(), span.end());
        const auto run = RunProgram(arguments, folder.string());
        ASSERT_EQ(run.status, 0) << jobs << ": " << run.err;
        EXPECT_NE(run.err.find("frame 45/45"), std::string::npos) << run.err;
        const auto contents = FolderContents(frames);
        // 3 s at 15 frames/s are 45 frames, and the soundtrack is the 46th file.
        ASSERT_EQ(contents.size(), 46u) << jobs;
        if (one.empty()) {
            one = contents;
            // The frames differ from each other, so equal folders say something.
            EXPECT_NE(one["frame_000010.png"], one["frame_000011.png"]);
            continue;
        }
        // With the counts equal and each name of the reference found, the folders hold the same
        // names. at() throws if one is missing. The bytes are compared inside EXPECT_TRUE, so a
        // failure names the file without printing its contents.
        for (const auto& [name, bytes] : one) {
            EXPECT_TRUE(contents.at(name) == bytes) << name << " with --jobs " << jobs;
        }
    }
}

TEST_F(CaptureRunTest, SlicesJoinedAreTheCaptureInOnePiece) {
    kvt_test::LogLock lock;
    // The value of --jobs has to stay last, because the slices below replace the last argument.
    // Half seconds at both ends give 3 s, 30 frames.
    const std::vector<std::string> span = {"--fps", "10",     "--from", "19.5",   "--to",
                                           "22.5",  "--size", "160x90", "--jobs", "1"};
    // Takes its arguments by value, so adding the span leaves the caller's list as it was.
    const auto capture = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), span.begin(), span.end());
        return RunProgram(arguments, folder.string());
    };
    ASSERT_EQ(capture({"--capture", (folder / "whole").string()}).status, 0);
    ASSERT_EQ(capture({"--capture", (folder / "whole.mkv").string()}).status, 0);
    // 30 frames in 4 slices of 7 or 8, each rendered in two processes.
    std::vector<std::string> pieces;
    for (int k = 1; k <= 4; ++k) {
        pieces.push_back((folder / ("piece" + std::to_string(k))).string());
        std::vector<std::string> arguments = {"--capture", pieces.back(), "--slice",
                                              std::to_string(k) + "/4"};
        arguments.insert(arguments.end(), span.begin(), span.end());
        // Turns the "1" at the end of the span into --jobs 2.
        arguments.back() = "2";
        const auto run = RunProgram(arguments, folder.string());
        ASSERT_EQ(run.status, 0) << run.err;
        // A slice has no sound of its own, so the soundtrack of the joined folder has to come from
        // the join.
        EXPECT_FALSE(fs::exists(fs::path(pieces.back()) / "soundtrack.wav"));
    }
    // In any order.
    const auto folderJoin = RunProgram(
        {"--join", (folder / "joined").string(), pieces[2], pieces[0], pieces[3], pieces[1]},
        folder.string());
    ASSERT_EQ(folderJoin.status, 0) << folderJoin.err;
    // This covers the numbering of the frames, their bytes and the soundtrack, and also that
    // nothing of the pieces' own is left in the result.
    EXPECT_TRUE(FolderContents(folder / "joined") == FolderContents(folder / "whole"));

    const fs::path video = folder / "joined.mkv";
    std::vector<std::string> join = {"--join", video.string()};
    join.insert(join.end(), pieces.begin(), pieces.end());
    const auto videoJoin = RunProgram(join, folder.string());
    ASSERT_EQ(videoJoin.status, 0) << videoJoin.err;
    const sStreamFacts picture = Probe(video, "v");
    EXPECT_EQ(picture.frames, 30);
    EXPECT_NEAR(picture.duration, 3.0, 0.01);
    EXPECT_NEAR(Probe(video, "a").duration, picture.duration, 0.1);
    const sRgbFrames joined = DecodeVideo(video, 160, 90);
    const sRgbFrames whole = DecodeVideo(folder / "whole.mkv", 160, 90);
    ASSERT_EQ(joined.Count(), 30);
    // Equal to the byte, although encoded: the same frames through the same encoder must decode to
    // the same pictures, so the join may neither drop, repeat nor reorder one.
    EXPECT_TRUE(joined.bytes == whole.bytes);
}

TEST_F(CaptureRunTest, AJoinRefusesPiecesThatDoNotMakeTheRangeAndLeavesNothing) {
    kvt_test::LogLock lock;
    std::vector<std::string> pieces;
    // 0.9 s at 10 frames/s are 9 frames, 3 in each slice.
    for (int k = 1; k <= 3; ++k) {
        pieces.push_back((folder / ("piece" + std::to_string(k))).string());
        const auto run =
            RunProgram({"--capture", pieces.back(), "--slice", std::to_string(k) + "/3", "--fps",
                        "10", "--to", "0.9", "--size", "64x36"},
                       folder.string());
        ASSERT_EQ(run.status, 0) << run.err;
    }
    std::ofstream(folder / "old.mp4") << "earlier video";
    const std::string broken = (folder / "broken").string();
    fs::copy(pieces[1], broken);
    // The second slice covers frames 3 to 5 of the range, yet the file missing is number 1: each
    // piece numbers its frames from 0.
    fs::remove(fs::path(broken) / "frame_000001.png");
    const std::string film = (folder / "film.mp4").string();
    // The two cases with "no piece" differ: one names a folder that exists but is not a capture
    // slice, the other a path that does not exist.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--join", film, pieces[0], pieces[2]}, "slice 2/3 is missing"},
        {{"--join", film, pieces[0], broken, pieces[2]}, "lacks its frame frame_000001.png"},
        {{"--join", film, pieces[0], pieces[1], pieces[2], folder.string()}, "no piece"},
        {{"--join", film, pieces[0], pieces[1], (folder / "nowhere").string()}, "no piece"},
        {{"--join", (folder / "old.mp4").string(), pieces[0], pieces[1], pieces[2]}, "--overwrite"},
        // Three frames cannot make four slices.
        {{"--capture", (folder / "piece9").string(), "--slice", "1/4", "--fps", "10", "--to", "0.3",
          "--size", "64x36"},
         "too few for 4 slices"},
    };
    for (const auto& c : cases) {
        const auto run = RunProgram(c.arguments, folder.string());
        EXPECT_EQ(run.status, 1) << c.arguments[1];
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The search is for "frame 1/" and not for "frame " alone, because the message about the
        // missing file has that word in it too.
        EXPECT_EQ(run.err.find("frame 1/"), std::string::npos) << run.err;
    }
    // No film.mp4 appears, so no refused join left a video. The folder piece9 is expected even
    // though its capture was refused.
    EXPECT_EQ(Files(), (std::vector<std::string>{"broken", "old.mp4", "piece1", "piece2", "piece3",
                                                 "piece9"}));
    EXPECT_EQ(kvt_test::ReadFile((folder / "old.mp4").string()), "earlier video");
}

} // namespace

// The kvt_beattrack command: the files it reads and writes, and what it says.

#include "TestTracks.h"

#include "tools/synth/BeatFile.h"

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

using namespace BeatTrackTest;
namespace fs = std::filesystem;

namespace {

// Runs the kvt_beattrack program through the shell as a user would, and checks its exit status,
// its two output streams and the files it leaves. Each test puts synthesized music or bad input
// into a folder of its own, calls run() and reads the results back with readText(); that folder is
// the state the fixture's helpers share. Where beats are expected, the beat file passes
// expectWellFormed() before its positions are used. The tests expect status 0 for success, 1 when
// a file or its music cannot be used, and 2 for bad arguments.
struct CommandResult {
    int status = -1;
    std::string out, err;
};

// Binary mode keeps the comparisons exact to the byte. A missing file reads as an empty string,
// just like an empty one, so tests that care about the difference ask fs::exists.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BeatTrackCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::path(KVT_BINARY_DIR) / "tests" /
                (std::string("beattrack-") +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed never reached TearDown, and a beat.dat left from it would make the
        // command refuse to write.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path path(const std::string& name) const { return m_dir / name; }

    // The shell splits `arguments` at its spaces, so one string carries several arguments, and a
    // path in it must hold no space or other character special to the shell.
    CommandResult run(const std::string& arguments) const {
        CommandResult r;
        const std::string command = std::string(KVT_BEATTRACK) + " " + arguments + " > " +
                                    path("out.txt").string() + " 2> " + path("err.txt").string();
        const int status = std::system(command.c_str());
        // system() returns a wait status, not the exit code: on Linux an exit with 2 comes back as
        // 512. A command ended by a signal gives -1, which no expected status equals.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readText(path("out.txt"));
        r.err = readText(path("err.txt"));
        // The captured streams lie in the same folder as the command's own files, so they go
        // before filesBesides() counts what is left.
        fs::remove(path("out.txt"));
        fs::remove(path("err.txt"));
        return r;
    }

    // The files in the folder besides the ones named: temporaries left behind.
    size_t filesBesides(std::initializer_list<std::string> names) const {
        // Folders count as well as files, but what is inside them does not. A name that is not in
        // the folder is no error.
        size_t n = 0;
        for (const auto& entry : fs::directory_iterator(m_dir)) {
            bool known = false;
            for (const std::string& name : names)
                known = known || entry.path().filename() == name;
            n += !known;
        }
        return n;
    }

    fs::path m_dir;
};

// The strict rules the demo's reader holds a beat file to.
void expectWellFormed(const std::string& text, std::vector<long long>& positions) {
    // A failed ASSERT leaves only this function, not the test that called it, and it compiles only
    // while the return type is void.
    std::string error;
    ASSERT_TRUE(Synth::parseBeatFile(text, positions, error)) << error;
    // Strictly rising, so a repeated position fails too; an empty list or a single beat passes.
    for (size_t i = 1; i < positions.size(); ++i)
        ASSERT_LT(positions[i - 1], positions[i]);
    std::istringstream lines(text);
    std::string line;
    // getline drops the line break, so the 63 characters do not include it.
    while (std::getline(lines, line))
        ASSERT_LE(line.size(), 63u);
}

} // namespace

TEST_F(BeatTrackCommandTest, ReadsEveryFormatAndWritesTheDemosBeatFile) {
    const TestTrack track = clickTrack(128.0, 10.0);
    for (const char* kind : {"wav", "flac", "ogg", "mp3"}) {
        SCOPED_TRACE(kind);
        const fs::path music = path(std::string("music.") + kind), beats = path("beat.dat");
        std::string error;
        ASSERT_TRUE(writeTrack(track.audio, music.string(), kind, error)) << error;
        const CommandResult r = run(music.string() + " " + beats.string());
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("tempo 128.0 BPM"), std::string::npos) << r.out;
        std::vector<long long> positions;
        expectWellFormed(readText(beats), positions);
        std::vector<double> seconds;
        for (long long p : positions)
            seconds.push_back(static_cast<double>(p) / 44100.0);
        const Match m = match(track.beats, seconds);
        // Ten seconds at 128 BPM hold about 21 beats, and 20 of 21 is 0.952, so a single missed
        // beat already fails.
        EXPECT_GE(m.matched, 0.97);
        EXPECT_LE(m.extra, 0.02);
        EXPECT_EQ(filesBesides({music.filename().string(), "beat.dat"}), 0u);
        // Without this the next format would find beat.dat in place and be refused for want of
        // --force.
        fs::remove(beats);
        fs::remove(music);
    }
}

TEST_F(BeatTrackCommandTest, HelpAndBadArguments) {
    const CommandResult help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: kvt_beattrack"), std::string::npos);
    // The cases cover too few and too many files, an unknown option, a missing value, and values
    // that are not a number, out of range or too large for a double (1e400). The music files named
    // do not exist, so status 2 instead of 1 shows that the arguments are judged first.
    for (const char* arguments :
         {"", "one.mp3", "a.mp3 b.dat c.dat", "--bogus a.mp3 b.dat", "a.mp3 b.dat --bpm",
          "a.mp3 b.dat --bpm fast", "a.mp3 b.dat --bpm 1000", "a.mp3 b.dat --offset 1e400",
          "a.mp3 b.dat --method nope", "a.mp3 b.dat --skip -1"}) {
        SCOPED_TRACE(arguments);
        const CommandResult r = run(arguments);
        EXPECT_EQ(r.status, 2);
        // rfind with position 0 can match only at the start, which makes this a test of the
        // prefix.
        EXPECT_EQ(r.err.rfind("kvt_beattrack: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("\nTry 'kvt_beattrack --help'.\n"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists("b.dat"));
    }
}

TEST_F(BeatTrackCommandTest, AnUnreadableFileGetsOneClearLine) {
    std::ofstream(path("text.mp3")) << "not music at all\n";
    std::ofstream(path("text.wav")) << "RIFF but nothing after it";
    // The temporary stream creates the file with no bytes and closes it at the end of the
    // statement.
    std::ofstream(path("empty.flac"));
    for (const char* name : {"missing.mp3", "text.mp3", "text.wav", "empty.flac"}) {
        SCOPED_TRACE(name);
        const CommandResult r = run(path(name).string() + " " + path("beat.dat").string());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("kvt_beattrack: cannot read ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(path("beat.dat")));
    }
}

TEST_F(BeatTrackCommandTest, PositionsAreAt44100PerSecondWhateverTheRate) {
    TestTrack track = clickTrack(150.0, 8.0);
    // The same samples played at 48 kHz: every click comes earlier by the ratio of the rates.
    track.audio.rate = 48000;
    std::vector<double> truth;
    for (double t : track.beats)
        truth.push_back(t * 44100.0 / 48000.0);
    std::string error;
    ASSERT_TRUE(writeTrack(track.audio, path("music.wav").string(), "wav", error)) << error;
    // A beat made at 0.4 s is sample 17640, which at 48 kHz sounds at 0.3675 s and belongs at
    // position 16207. Writing the file's own sample number instead would read back as 0.4 s and
    // miss.
    const CommandResult r = run(path("music.wav").string() + " " + path("beat.dat").string());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<long long> positions;
    expectWellFormed(readText(path("beat.dat")), positions);
    std::vector<double> seconds;
    for (long long p : positions)
        seconds.push_back(static_cast<double>(p) / 44100.0);
    EXPECT_GE(match(truth, seconds).matched, 0.97);
}

TEST_F(BeatTrackCommandTest, SilenceWritesNoBeatFile) {
    BeatTrack::Audio silence;
    silence.rate = 44100;
    silence.mono.assign(44100 * 3, 0.0f);
    std::string error;
    ASSERT_TRUE(writeTrack(silence, path("silence.wav").string(), "wav", error)) << error;
    const CommandResult r = run(path("silence.wav").string() + " " + path("beat.dat").string());
    // The tracker itself counts silence as a success with an empty list; it is the command that
    // turns it into a failure.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no beats"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(path("beat.dat")));
}

TEST_F(BeatTrackCommandTest, KeepsAnExistingFileUnlessForced) {
    std::string error;
    ASSERT_TRUE(writeTrack(clickTrack(140.0, 6.0).audio, path("music.wav").string(), "wav", error));
    std::ofstream(path("beat.dat")) << "1\n44100\n";
    const std::string args = path("music.wav").string() + " " + path("beat.dat").string();
    CommandResult r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
    EXPECT_EQ(readText(path("beat.dat")), "1\n44100\n");
    r = run(args + " --force");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<long long> positions;
    expectWellFormed(readText(path("beat.dat")), positions);
    // Six seconds at 140 BPM give about 14 beats, so more than 10 cannot be the two lines written
    // above.
    EXPECT_GT(positions.size(), 10u);
    EXPECT_EQ(filesBesides({"music.wav", "beat.dat"}), 0u);
    // Not even --force writes the beats over the music itself.
    const std::string music = readText(path("music.wav"));
    r = run(path("music.wav").string() + " " + path("music.wav").string() + " --force");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readText(path("music.wav")), music);
}

// A target that cannot be written is refused before the music is even read: no report, no file.
TEST_F(BeatTrackCommandTest, AnUnwritableTargetIsRefusedFirst) {
    std::string error;
    ASSERT_TRUE(writeTrack(clickTrack(140.0, 6.0).audio, path("music.wav").string(), "wav", error));
    std::ofstream(path("file")) << "a file, not a folder\n";
    fs::create_directory(path("folder"));
    const std::string music = path("music.wav").string() + " ";
    // In turn: a parent folder that is missing, a parent that is a file, a target that is a
    // folder, and a plot that cannot be written beside a beat file that can. The third has --force
    // so that the refusal is not merely about an existing target.
    for (const std::string& arguments :
         {music + path("missing/beat.dat").string(), music + path("file/beat.dat").string(),
          music + path("folder").string() + " --force",
          music + path("beat.dat").string() + " --plot " + path("missing/plot.png").string()}) {
        SCOPED_TRACE(arguments);
        const CommandResult r = run(arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("kvt_beattrack: cannot write ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
        // beat.dat is not among the names, so the last case also fails if the beats were written
        // before the plot's path was tried.
        EXPECT_EQ(filesBesides({"music.wav", "file", "folder"}), 0u);
        EXPECT_TRUE(fs::is_empty(path("folder")));
    }
}

TEST_F(BeatTrackCommandTest, PlotShowsTheOnsetsAndTheBeats) {
    const TestTrack track = clickTrack(120.0, 8.0, 1.0);
    std::string error;
    ASSERT_TRUE(writeTrack(track.audio, path("music.wav").string(), "wav", error));
    const CommandResult r = run(path("music.wav").string() + " " + path("beat.dat").string() +
                                " --plot " + path("plot.png").string());
    ASSERT_EQ(r.status, 0) << r.err;
    int w = 0, h = 0, channels = 0;
    // The final 3 asks for three bytes per pixel whatever the PNG holds; `channels` receives the
    // file's own count.
    unsigned char* rgb = stbi_load(path("plot.png").c_str(), &w, &h, &channels, 3);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(w, 1800);
    EXPECT_EQ(h, 26 + 96); // one row of 20 s
    auto pixel = [&](int x, int y) {
        const unsigned char* p = rgb + (static_cast<size_t>(y) * w + x) * 3;
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    // Rows are 20 s wide: the beat at 1.5 s is at column 135, drawn in white from the top of
    // the panel; the panel is dark halfway between two beats, except for the strength curve.
    const int beatColumn = static_cast<int>(1.5 / 20.0 * 1800);
    int white = 0, whiteBetween = 0, green = 0;
    for (int y = 26; y < 26 + 76; ++y) {
        for (int dx = -1; dx <= 1; ++dx)
            white += pixel(beatColumn + dx, y) == 0xFFFFFF;
        // At 90 columns per second, beats 0.5 s apart are 45 columns apart, so 22 columns on is
        // midway to the next.
        whiteBetween += pixel(beatColumn + 22, y) == 0xFFFFFF;
        for (int dx = -2; dx <= 2; ++dx)
            green += pixel(beatColumn + dx, y) == 0x5AE678;
    }
    // Three columns of 76 rows could give 228 white pixels; the low bound leaves room for a thin
    // line partly drawn over.
    EXPECT_GT(white, 20);
    EXPECT_EQ(whiteBetween, 0);
    EXPECT_GT(green, 5);
    EXPECT_EQ(pixel(beatColumn + 22, 26 + 70), 0x18181C);
    stbi_image_free(rgb);
}

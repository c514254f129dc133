// capture-slurm.sh and capture-parallel.sh hand the slices of a capture to a real scheduler and
// join them: the video must be the one a capture in one process makes. Slurm runs as a cluster
// of the test's own on 127.0.0.1, started and stopped by the test; every wait is bounded, so a
// cluster that misbehaves fails the test instead of holding up the run.
#include "tests/Application/Program/ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kvt_test::Quoted;

std::string Script(const char* name) {
    return std::string(KVT_SOURCE_DIR) + "/" + name;
}

// The shell command's exit status, with its standard output and error into `log`.
int RunShell(const std::string& command, const fs::path& log) {
    const int status = std::system((command + " >" + Quoted(log.string()) + " 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct CaptureSchedulersTest : ::testing::Test {
    fs::path folder;
    // The capture the schedulers' videos are compared with, made in one process.
    std::vector<std::string> span = {"--fps", "10", "--to", "3", "--size", "160x90"};

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::path(KVT_BINARY_DIR) / "tests" / "schedulers" / info->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    std::string Span() const {
        std::string text;
        for (const std::string& argument : span) {
            // Appended piece by piece: GCC 12 at -O3 misreads " " + std::string as an overlapping
            // copy.
            text += ' ';
            text += Quoted(argument);
        }
        return text;
    }

    // The video is the one-process capture of the same span, frame for frame, with its sound.
    void ExpectTheCaptureInOnePiece(const fs::path& video) {
        const fs::path reference = folder / "one.mkv";
        std::vector<std::string> arguments = {"--capture", reference.string(), "--jobs", "1"};
        arguments.insert(arguments.end(), span.begin(), span.end());
        ASSERT_EQ(kvt_test::RunProgram(arguments, folder.string()).status, 0);
        const kvt_test::sStreamFacts picture = kvt_test::Probe(video, "v");
        EXPECT_EQ(picture.frames, 30);
        EXPECT_NEAR(picture.duration, 3.0, 0.01);
        EXPECT_NEAR(kvt_test::Probe(video, "a").duration, picture.duration, 0.1);
        const kvt_test::sRgbFrames joined = kvt_test::DecodeVideo(video, 160, 90);
        const kvt_test::sRgbFrames one = kvt_test::DecodeVideo(reference, 160, 90);
        ASSERT_EQ(joined.Count(), 30);
        EXPECT_TRUE(joined.bytes == one.bytes);
    }
};

// A cluster of one node with `cpus` CPUs, its state in a folder of its own under /tmp (a
// socket's path must be short); stopped and removed when it goes.
class CLocalCluster {
public:
    CLocalCluster(const fs::path& folder, int cpus) {
        char pattern[] = "/tmp/kvt-slurm-XXXXXX";
        if (!mkdtemp(pattern)) {
            return;
        }
        m_folder = pattern;
        const fs::path log = folder / "cluster-start.txt";
        m_started = RunShell("timeout 60 " + Quoted(Script("tests/scripts/local-slurm.sh")) +
                                 " start " + Quoted(m_folder.string()) + " " + std::to_string(cpus),
                             log) == 0;
        m_output = kvt_test::ReadFile(log.string());
    }
    ~CLocalCluster() {
        if (m_folder.empty()) {
            return;
        }
        RunShell("timeout 60 " + Quoted(Script("tests/scripts/local-slurm.sh")) + " stop " +
                     Quoted(m_folder.string()),
                 "/dev/null");
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    bool Started() const { return m_started; }
    const std::string& Output() const { return m_output; }
    std::string Environment() const { return "SLURM_CONF=" + (m_folder / "slurm.conf").string(); }

private:
    fs::path m_folder;
    bool m_started = false;
    std::string m_output;
};

TEST_F(CaptureSchedulersTest, FourSlicesThroughASlurmJobArrayJoinIntoTheCaptureInOnePiece) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "slurmd runs jobs only as root";
    }
    const CLocalCluster cluster(folder, 4);
    ASSERT_TRUE(cluster.Started()) << cluster.Output();
    // A name that a shell or Slurm's log names would misread reaches the tasks as it is.
    const fs::path video = folder / "the opening's $first %j.mkv";
    const fs::path log = folder / "submit.txt";
    const int status = RunShell("timeout 300 env " + cluster.Environment() + " " +
                                    Quoted(Script("scripts/capture-slurm.sh")) + " " +
                                    Quoted(video.string()) + " 4 --cpus-per-task 1 --wait --kvt " +
                                    Quoted(kvt_test::ProgramDir() + "/kvt") + " --" + Span(),
                                log);
    const fs::path pieces = video.string() + ".pieces";
    ASSERT_EQ(status, 0) << kvt_test::ReadFile(log.string())
                         << kvt_test::ReadFile((pieces / "join.log").string());
    ExpectTheCaptureInOnePiece(video);
    // The job array ran the four slices; their frames went once joined, the logs stay.
    for (int k = 1; k <= 4; ++k) {
        EXPECT_TRUE(fs::exists(pieces / ("slice-" + std::to_string(k) + ".log"))) << k;
        EXPECT_FALSE(fs::exists(pieces / std::to_string(k))) << k;
    }
}

TEST_F(CaptureSchedulersTest, ThreeSlicesThroughGnuParallelJoinIntoTheCaptureInOnePiece) {
    const fs::path video = folder / "film.mkv";
    const fs::path log = folder / "parallel.txt";
    const int status = RunShell("timeout 300 " + Quoted(Script("scripts/capture-parallel.sh")) +
                                    " " + Quoted(video.string()) + " 3 -j 3 --threads 1 --kvt " +
                                    Quoted(kvt_test::ProgramDir() + "/kvt") + " --" + Span(),
                                log);
    ASSERT_EQ(status, 0) << kvt_test::ReadFile(log.string());
    ExpectTheCaptureInOnePiece(video);
    EXPECT_FALSE(fs::exists(video.string() + ".pieces"));
}

TEST_F(CaptureSchedulersTest, BadArgumentsAndAnExistingOutputAreRefusedBeforeAnySlice) {
    std::ofstream(folder / "old.mkv") << "earlier video";
    const std::string kvt = " --kvt " + Quoted(kvt_test::ProgramDir() + "/kvt");
    const std::string old = Quoted((folder / "old.mkv").string());
    const std::string film = Quoted((folder / "film.mkv").string());
    const struct {
        std::string arguments;
        int status;
    } cases[] = {
        {film + " 0" + kvt + " --" + Span(), 2},
        {film + " 'three'" + kvt + " --" + Span(), 2},
        {film + " 3 -j 0" + kvt + " --" + Span(), 2},
        {film + " 3" + kvt + " --" + Span() + " --slice 1/3", 2},
        {film + " 3 --kvt /nonexistent/kvt --" + Span(), 1},
        {old + " 3" + kvt + " --" + Span(), 1},
    };
    for (const char* script : {"scripts/capture-parallel.sh", "scripts/capture-slurm.sh"}) {
        for (const auto& c : cases) {
            const fs::path log = folder / "refused.txt";
            EXPECT_EQ(RunShell(Quoted(Script(script)) + " " + c.arguments, log), c.status)
                << script << " " << c.arguments << ": " << kvt_test::ReadFile(log.string());
        }
    }
    EXPECT_EQ(kvt_test::ReadFile((folder / "old.mkv").string()), "earlier video");
    EXPECT_FALSE(fs::exists(folder / "film.mkv.pieces"));
    EXPECT_FALSE(fs::exists(folder / "film.mkv"));
}

} // namespace

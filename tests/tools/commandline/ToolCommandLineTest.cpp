// The tools answer like `kvt`: --help is the usage on standard output with status 0, --version
// names the tool and the project's version, and a line that cannot be used gives its reason and
// where the usage is, on standard error, with status 2, and writes nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The status is -1 until a run fills it, a value that neither 0 nor 2 can match.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened reads as an empty string, so a capture that was never made looks
// the same as a tool that said nothing.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The tool run in a folder of its own, which must stay empty when the line is refused.
class ToolCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        m_folder = fs::path(KVT_BINARY_DIR) / "tests" / "tools" /
                   ("command-line-" + std::to_string(::getpid()));
        // An earlier process may have had the same id, so leftovers go first. The captures `out`
        // and `err` lie beside `work`, not in it, or they would count as files the tool had
        // written.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "work");
    }
    void TearDown() override { fs::remove_all(m_folder); }

    ToolRun RunTool(const std::string& tool, const std::string& arguments) const {
        // The arguments go in unquoted, so the shell splits them into words; one holding a space
        // or a shell character would need its own quotes. The empty standard input gives a tool
        // that reads it an end of file instead of a wait.
        const std::string command = "cd '" + (m_folder / "work").string() + "' && " +
                                    KVT_TOOLS_DIR + "/" + tool + " " + arguments + " >'" +
                                    (m_folder / "out").string() + "' 2>'" +
                                    (m_folder / "err").string() + "' </dev/null";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not the exit code, so it has to be unpacked, and
        // WEXITSTATUS only means something after a normal exit.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(m_folder / "out"),
                ReadFile(m_folder / "err")};
    }
    bool WorkFolderIsEmpty() const { return fs::is_empty(m_folder / "work"); }

private:
    fs::path m_folder;
};

const std::vector<std::string> kTools = {"kvt_beattrack", "kvt_camgen", "kvt_imagegen", "kvt_synth",
                                         "kvt_taggen"};

TEST_F(ToolCommandLine, HelpIsTheUsageOnStandardOutput) {
    for (const std::string& tool : kTools) {
        // The second line puts a usable option before --help: the usage must still win, and x must
        // not be written.
        for (const char* arguments : {"--help", "--out x --help"}) {
            SCOPED_TRACE(tool + " " + arguments);
            const ToolRun run = RunTool(tool, arguments);
            EXPECT_EQ(run.status, 0);
            // Searching backwards from position 0 can only match at the very start, so text ahead
            // of the usage line fails here.
            EXPECT_EQ(run.out.rfind("usage: " + tool + " ", 0), 0u) << run.out;
            EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
            EXPECT_EQ(run.err, "");
            EXPECT_TRUE(WorkFolderIsEmpty());
        }
    }
}

TEST_F(ToolCommandLine, VersionNamesTheToolAndTheProjectsVersion) {
    for (const std::string& tool : kTools) {
        SCOPED_TRACE(tool);
        const ToolRun run = RunTool(tool, "--version");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, tool + " " + KVT_PROJECT_VERSION + "\n");
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(ToolCommandLine, ALineThatCannotBeUsedGivesItsReasonAndWhereTheUsageIs) {
    struct Case {
        std::string tool, arguments, reason;
    };
    // Each reason is the whole text between the tool's name and the line end, not a fragment. The
    // inputs named, such as score.txt, do not exist in the empty work folder, so the expected
    // reason has to come from the arguments and not from a failed open.
    const std::vector<Case> cases = {
        {"kvt_beattrack", "", "give the music and the beat file"},
        {"kvt_beattrack", "--frobnicate a.mp3 b.dat", "bad argument \"--frobnicate\""},
        {"kvt_camgen", "", "give the file to write with --out"},
        {"kvt_camgen", "--frobnicate", "unknown argument --frobnicate"},
        {"kvt_camgen", "score.txt --out", "--out needs a file name"},
        {"kvt_camgen", "a.txt --from b.dat --out c.dat", "give either a SOURCE or --from FILE"},
        {"kvt_imagegen", "", "give the folder to paint into with --out"},
        {"kvt_imagegen", "--frobnicate", "unknown or incomplete argument --frobnicate"},
        {"kvt_imagegen", "--out . nothing.png", "no picture called nothing.png"},
        {"kvt_imagegen", "--icon in.png 9 out.png", "--icon takes a size from 16 to 1024, not 9"},
        {"kvt_synth", "", "give the score to render"},
        {"kvt_synth", "score.txt --bitrate 100", "bad argument \"--bitrate\""},
        {"kvt_taggen", "", "give --font and --out with --text and --file, or --names; or --list"},
        {"kvt_taggen", "--frobnicate", "unknown argument --frobnicate"},
        {"kvt_taggen", "--font", "--font needs a value"},
        {"kvt_taggen", "--font f.jhf --out . --text A --file ../up",
         "--file takes a name of a-z, 0-9 and _ only: ../up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool + " " + c.arguments);
        const ToolRun run = RunTool(c.tool, c.arguments);
        EXPECT_EQ(run.status, 2);
        // With no arguments kvt_synth must print "kvt_synth: give the score to render", then "Try
        // 'kvt_synth --help'." on a line of its own, and nothing else.
        EXPECT_EQ(run.err, c.tool + ": " + c.reason + "\nTry '" + c.tool + " --help'.\n");
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(WorkFolderIsEmpty());
    }
}

} // namespace

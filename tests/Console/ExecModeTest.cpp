/*
 * Runs console command lines through RunExecCommandLine inside the test process and checks the
 * exit status and the exact text printed. The Exec helper builds an argv, captures both output
 * streams around the call and returns all three results together. The fixture gives each test a
 * scratch folder, where timelines are saved and loaded again and where a script for standard input
 * is written.
 */
#include "Console/ExecMode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct ExecResult {
    int status;
    std::string out;
    std::string err;
};

// Takes the strings by value because argv needs writable char pointers, which stay valid only
// while these copies live and are not resized.
ExecResult Exec(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    std::string program = "kvt";
    argv.push_back(program.data());
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The closing null is not counted: one option with its value gives four entries and an argc of
    // 3.
    const int status = RunExecCommandLine(static_cast<int>(argv.size() - 1), argv.data());
    std::fflush(stdout);
    ExecResult r{status, ::testing::internal::GetCapturedStdout(),
                 ::testing::internal::GetCapturedStderr()};
    return r;
}

class ExecModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep test processes running at the same time out of each
        // other's folders.
        m_folder = std::filesystem::temp_directory_path() /
                   ("kvt_exec_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::string File(const char* name) { return (m_folder / name).string(); }
    std::filesystem::path m_folder;
};

TEST_F(ExecModeTest, RecognisesItsOption) {
    char a0[] = "kvt", a1[] = "--exec", a2[] = "x", other[] = "--windowed";
    char* yes[] = {a0, a1, a2, nullptr};
    char* no[] = {a0, other, nullptr};
    EXPECT_TRUE(IsExecCommandLine(3, yes));
    EXPECT_FALSE(IsExecCommandLine(2, no));
    // The same array with a count of 1 hides the option, so argc must bound the search.
    EXPECT_FALSE(IsExecCommandLine(1, yes));
}

TEST_F(ExecModeTest, RunsLinesAndPrintsReplies) {
    const std::string file = File("other.dat");
    // Only the first space after echo is a separator; the second one and the quotes come back
    // unchanged. The empty last line prints nothing.
    const ExecResult r = Exec({"--exec", "spline create set", "--exec", "spline list set", "--exec",
                               "timeline save " + file, "--exec", "echo  a 'b' c", "--exec",
                               "beat 122", "--exec", "time", "--exec", "beat", "--exec", ""});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "-- Created new spline set. \n0: 0, 1, 2, 3, 4, 5\n-- Timeline saved. \n"
                     " a 'b' c\n0\n0\n");
    ASSERT_TRUE(std::filesystem::exists(file));
    // Six splines, as listed above, make 4 + 6 * 57 = 346 bytes.
    EXPECT_EQ(std::filesystem::file_size(file), 4u + 6u * (41u + 16u));

    // A failed load prints its error to standard output and still leaves the status at 0.
    const ExecResult loaded =
        Exec({"--exec", "timeline load " + file, "--exec", "spline list x", "--exec",
              "timeline load " + File("absent.dat"), "--exec", "stat timeline"});
    EXPECT_EQ(loaded.status, 0);
    EXPECT_EQ(loaded.out, "-- Timeline loaded. \nListing 1 x-pos splines.\n3 \n"
                          "-- Error loading timeline from " +
                              File("absent.dat") + ": No such file or directory\n");
}

TEST_F(ExecModeTest, ReadsLinesFromStandardInput) {
    const std::string input = File("lines.txt");
    // Mixes CRLF, LF and a blank line. The temporary stream closes at the end of this statement,
    // so the text is on disk before the file is opened.
    std::ofstream(input) << "spline create x\r\nspline list x\n\nfoo\n";
    const int saved = ::dup(0);
    const int fd = ::open(input.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ::dup2(fd, 0);
    ::close(fd);
    // The lines read for "-" must run in its place, between the two echoes.
    const ExecResult r = Exec({"--exec", "echo first", "--exec", "-", "--exec", "echo last"});
    ::dup2(saved, 0);
    ::close(saved);
    // End-of-file flags outlast the restored descriptor and would stop later reads in this
    // process.
    std::cin.clear();
    std::clearerr(stdin);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "first\n-- Created new spline. \nListing 1 x-pos splines.\n0 \n"
                     "-- Unkown command: foo (help lists the commands)\nlast\n");
}

TEST_F(ExecModeTest, UnusableArgumentsExitWithTwo) {
    // Even with a valid time command in front, nothing may reach standard output.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--exec"},
                                                 {"--exec", "time", "--exec"},
                                                 {"--exec", "time", "--windowed"},
                                                 {"--exec", "time", "extra", "words"}}) {
        const ExecResult r = Exec(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find("usage: kvt --exec"), std::string::npos);
    }
}

TEST_F(ExecModeTest, LongSessionsAreNotCutAtTheConsoleLimit) {
    std::vector<std::string> args;
    for (int i = 0; i < 1100; ++i) {
        args.push_back("--exec");
        args.push_back("echo " + std::to_string(i));
    }
    const ExecResult r = Exec(args);
    EXPECT_EQ(r.status, 0);
    // The newlines on both sides make this match a whole line, the last of the 1100.
    EXPECT_NE(r.out.find("\n1099\n"), std::string::npos);
}

} // namespace

// The greetings list has two readers, the build's (media/greetings/Greetings.cmake) and
// kvt_taggen's; they must take and refuse the same lists, or the demo's tables and the painted
// tags fall out of step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <sys/wait.h>

namespace {

struct Reading {
    int status = 0;
    std::string out;
    std::string err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Reading RunReader(const std::string& command, const std::string& dir) {
    const std::string out = dir + "/out.txt", err = dir + "/err.txt";
    const int status = std::system((command + " >" + out + " 2>" + err).c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
}

// Messages may be wrapped and indented by CMake: compared with their blanks run together.
std::string Words(const std::string& text) {
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

TEST(GreetingsReadersTest, TheBuildAndTheToolReadAListTheSameWay) {
    const std::string dir = std::string(KVT_BINARY_DIR) + "/tests/greetings_readers";
    std::filesystem::create_directories(dir);
    const std::string list = dir + "/names.txt";
    const char* const cases[] = {
        "Neon Pigeons\n# a comment\n\n  \tRust Lantern \r\nVelvet Sprocket",
        "Salt;Pepper\nA[b\nc]d\\\nEnd\n",
        "Tab\tInside\n",
        "Caf\xc3\xa9\n",
        "Fine\n***\n",
        "Neon Pigeons\nneon-pigeons\n",
        "Bell\x07\n",
        "Held\x1a\n",
        "Mid\rReturn\n",
    };
    for (const char* text : cases) {
        std::ofstream(list, std::ios::binary) << text;
        const Reading tool = RunReader(std::string(KVT_TAGGEN) + " --list " + list, dir);
        const Reading build = RunReader(
            std::string(KVT_CMAKE) + " -DLIST=" + list + " -P " + KVT_READ_GREETINGS, dir);
        EXPECT_EQ(tool.status == 0, build.status == 0) << text << "\n" << build.err;
        EXPECT_EQ(build.out, tool.out) << text;
        if (tool.status != 0) {
            // The tool's reason, with the list and the line, is the build's too.
            const std::string reason = Words(tool.err.substr(tool.err.find(": ") + 2));
            EXPECT_NE(Words(build.err).find(Words(reason).substr(0, reason.size() - 1)),
                      std::string::npos)
                << text << "\ntool: " << tool.err << "\nbuild: " << build.err;
        }
    }
}

} // namespace

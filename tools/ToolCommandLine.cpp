/*
 * Answers the arguments the tools share; a result of 0 or 2 is an exit status, while -1 tells the
 * tool to carry on.
 */
#include "tools/ToolCommandLine.h"

#include <cstdio>
#include <cstring>

namespace ToolCommandLine {

int AnswerHelpOrVersion(const char* tool, const char* usage, int argc, const char* const* argv) {
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        // Remembered rather than answered at once, because a --help further along takes
        // precedence.
        version = version || std::strcmp(argv[i], "--version") == 0;
    }
    if (version) {
        std::printf("%s %s\n", tool, KVT_TOOLS_VERSION);
        return 0;
    }
    return -1;
}

int BadArguments(const char* tool, const std::string& reason) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", tool, reason.c_str(), tool);
    return 2;
}

} // namespace ToolCommandLine

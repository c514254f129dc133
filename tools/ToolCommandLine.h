#pragma once
// What every authoring tool answers the way `kvt` does: --help (the usage on standard output,
// status 0), --version, and a line it cannot use (the reason and where the usage is, on
// standard error, status 2).
#include <string>

namespace ToolCommandLine {

// When --help or --version is among the arguments: prints the usage, or "TOOL VERSION", on
// standard output and returns 0. Otherwise returns -1 and the tool reads its arguments itself.
int AnswerHelpOrVersion(const char* tool, const char* usage, int argc, const char* const* argv);

// Prints "TOOL: REASON" and "Try 'TOOL --help'." on standard error; returns 2, the status of a
// line that cannot be used.
int BadArguments(const char* tool, const std::string& reason);

} // namespace ToolCommandLine

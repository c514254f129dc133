#pragma once
// The whole run of the program, from the command line to the exit status.

// 0 for every run with a window (whatever ended it, Cancel in the launcher too), for --help and
// --version; 2 for a command line that cannot be used; 1 when the window a run needs could not be
// made (no display, no device), or a run without a window could not be made or written; 130 or
// 143 for a capture stopped by SIGINT or SIGTERM.
int RunKvt(int argc, const char* const* argv);

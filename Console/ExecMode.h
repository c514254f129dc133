#pragma once
// Console lines run from a shell, without a window: kvt --exec 'LINE' [--exec 'LINE' ...], where
// a LINE of "-" reads lines from standard input until it ends. Every line the console receives is
// printed to standard output.

// True when the command line asks for this mode (its first argument is --exec).
bool IsExecCommandLine(int argc, char** argv);
// Runs the lines; 0, or 2 (with a usage text on standard error) for unusable arguments.
int RunExecCommandLine(int argc, char** argv);

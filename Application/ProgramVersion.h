#pragma once
// The program's version, written by the build (ProgramVersion.cmake) into the build folder.

// The version of the project, "MAJOR.MINOR".
const char* ProgramVersion();
// The source revision the build came from (`git describe`), or empty outside a checkout.
const char* ProgramRevision();

#pragma once
// Paths: the engine writes them with backslashes and relative to the program's folder; the
// platform opens them with '/' from wherever the program was started.
#include <string>

class CKWString;

// The folder of the running executable with a trailing '/', or empty when it cannot be found.
std::string ExecutableDirectory();
// UTF-8 with every backslash turned into '/'.
std::string ToNativePath(const CKWString& path);
std::string ToNativePath(const char16_t* path);
// A relative media path resolved against the media folder (MediaFolder, beside the executable or
// its installed share/kvt); absolute paths stay as they are.
std::string ResolveMediaPath(const CKWString& path);
std::string ResolveMediaPath(const char16_t* path);
// A name an author typed, resolved against the working folder the program was started from;
// absolute paths stay as they are (and so does the name when the working folder is gone).
std::string ResolveWorkingPath(const CKWString& path);

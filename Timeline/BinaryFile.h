#pragma once
// Whole-file reading and writing for the timeline's binary files, by native (UTF-8) path.
#include <cstdint>
#include <string>
#include <vector>

// Reads the whole file; false when it cannot be opened or read.
bool ReadBinaryFile(const std::string& path, std::vector<std::uint8_t>* bytes);
// Creates (or replaces) the file with the bytes, all at once: a temporary file beside it is
// written and then renamed over it. False, with errno saying why, when that fails; the file is
// then as it was.
bool WriteBinaryFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

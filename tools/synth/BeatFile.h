#pragma once

// The beat file: a first line with the count, then one sample position (44100 per second) a line.

#include <string>
#include <vector>

namespace Synth {

std::string formatBeatFile(const std::vector<long long>& positions);

// Strict reader for checking what the tools wrote: every line a number, the count matching.
bool parseBeatFile(const std::string& text, std::vector<long long>& positions, std::string& error);

} // namespace Synth

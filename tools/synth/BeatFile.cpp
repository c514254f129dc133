/*
 * Writes beat positions as text and reads them back, rejecting anything but plain non-negative
 * numbers whose total matches the leading count.
 */
#include "tools/synth/BeatFile.h"

#include <cstdlib>
#include <sstream>

namespace Synth {

std::string formatBeatFile(const std::vector<long long>& positions) {
    std::ostringstream out;
    out << positions.size() << "\n";
    for (long long p : positions)
        out << p << "\n";
    return out.str();
}

bool parseBeatFile(const std::string& text, std::vector<long long>& positions, std::string& error) {
    std::istringstream in(text);
    std::string line;
    // -1 marks the count as not yet read; values below zero are refused, so no line can restore
    // it.
    long long count = -1;
    positions.clear();
    while (std::getline(in, line)) {
        char* end = nullptr;
        long long value = std::strtoll(line.c_str(), &end, 10);
        // strtoll stops at the terminator of an empty line too, hence the separate test. Overflow
        // saturates and fails the range check.
        if (line.empty() || *end != '\0' || value < 0 || value > 0xffffffffll) {
            error = "bad line \"" + line + "\"";
            return false;
        }
        if (count < 0)
            count = value;
        else
            positions.push_back(value);
    }
    if (count < 0 || static_cast<long long>(positions.size()) != count) {
        error = "the count does not match the lines";
        return false;
    }
    return true;
}

} // namespace Synth

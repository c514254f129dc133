/*
 * Holds what parse() reads from the arguments; the paths are set only when it returns Run, and
 * error() has a message for Bad.
 */
#pragma once

// The tool's arguments.

#include "tools/beattrack/BeatTracker.h"

#include <string>
#include <vector>

namespace BeatTrack {

class CommandLine {
public:
    enum class Result { Run, Help, Bad };

    // Fields are not reset first, so use a fresh object.
    Result parse(const std::vector<std::string>& arguments);
    static const char* usage();

    const std::string& error() const { return m_error; }
    std::string music, beatFile, plotFile;
    bool force = false;
    TrackOptions options;

private:
    bool number(const std::string& name, const std::string& text, double low, double high,
                double& value);

    std::string m_error;
};

} // namespace BeatTrack

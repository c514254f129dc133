#pragma once

// Writes the demo's beat file (the count, then one sample position at 44100 per second a line),
// and any other output, by way of a temporary file beside it, so that a failed run leaves no
// half file and an existing file is replaced only when asked.

#include <string>
#include <vector>

namespace BeatTrack {

class BeatFileWriter {
public:
    static constexpr double kSamplesPerSecond = 44100.0;

    // Ascending sample positions, none negative, none twice.
    static std::vector<long long> positions(const std::vector<double>& seconds);
    static bool write(const std::string& path, const std::vector<double>& seconds, bool force,
                      std::string& error);
    // `bytes` to `path`; without `force` an existing file stays as it was and the call fails.
    static bool writeFile(const std::string& path, const std::string& bytes, bool force,
                          std::string& error);
    static bool exists(const std::string& path);
    // Whether `path` could be written now: its folder exists and takes new files, it is not a
    // folder itself, and without `force` it does not exist yet. Checked before the analysis, so
    // that a long run does not end in a refusal.
    static bool canWrite(const std::string& path, bool force, std::string& error);
};

} // namespace BeatTrack

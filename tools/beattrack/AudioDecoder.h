#pragma once

// Reads a whole music file into one mono channel: MP3 through mpg123 (gapless), WAV, FLAC, OGG
// and the other formats libsndfile knows by their header through libsndfile.

#include <string>
#include <vector>

namespace BeatTrack {

struct Audio {
    long rate = 0;
    std::vector<float> mono; // the mean of the channels
    double seconds() const { return rate > 0 ? static_cast<double>(mono.size()) / rate : 0.0; }
};

class AudioDecoder {
public:
    // On failure `error` is one line, "cannot read PATH: " and why (missing, empty, not a music
    // file, damaged).
    static bool decode(const std::string& path, Audio& audio, std::string& error);

private:
    enum class Kind { Unreadable, Mp3, Sndfile, Unknown };
    static Kind sniff(const std::string& path, std::string& error);
    static bool decodeMp3(const std::string& path, Audio& audio, std::string& error);
    static bool decodeSndfile(const std::string& path, Audio& audio, std::string& error);
};

} // namespace BeatTrack

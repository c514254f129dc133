#pragma once

// MP3 encoding (LAME) with a gapless info tag, and decoding (mpg123) that honours it.

#include <string>
#include <vector>

namespace Synth {

// Encodes 44.1 kHz stereo as constant-bit-rate MP3. The first frame is LAME's info tag with
// the encoder delay and padding, so a gapless decoder returns exactly the input samples.
bool encodeMp3(const float* left, const float* right, size_t n, int kbps,
               std::vector<unsigned char>& mp3, std::string& error);

struct DecodedAudio {
    long rate = 0;
    std::vector<float> left, right;
};

// Decodes a whole MP3 file to float stereo (mono files are duplicated), gapless.
bool decodeMp3(const std::string& path, DecodedAudio& audio, std::string& error);

// Writes a file by way of a temporary beside it, so a failed run leaves no half file.
bool writeFileAtomically(const std::string& path, const void* data, size_t size,
                         std::string& error);

} // namespace Synth

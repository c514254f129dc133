// Writes one of the test tones as a WAV file, for lame to encode into the mp3s the audio tests
// read.
//   MakeTestTone <sine1k|bin64|left1k|silence> <out.wav>
#include "Platform/Audio/WavWriter.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeTestTone <sine1k|bin64|left1k|silence> <out.wav>\n");
        return 2;
    }
    const std::string kind = argv[1];
    const int frames = kind == "silence" ? 44100 : 88200;
    // bin64 lies exactly on bin 64 of a 2048-sample transform at 44100 Hz.
    const double frequency = kind == "bin64" ? 64.0 * 44100.0 / 2048.0 : 1000.0;
    const double amplitude = kind == "silence" ? 0.0 : 0.5;
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    for (int n = 0; n < frames; ++n) {
        const auto value = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * frequency * n / 44100.0));
        samples[2 * n] = value;
        samples[2 * n + 1] = kind == "left1k" ? 0.0f : value;
    }
    std::string error;
    if (Platform::WavWriter::Write(argv[2], samples.data(), frames, error) != 0) {
        std::fprintf(stderr, "MakeTestTone: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

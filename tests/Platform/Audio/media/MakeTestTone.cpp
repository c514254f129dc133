// Writes one of the test tones as a WAV file, for lame to encode into the mp3s the audio tests
// read. "long" is 40 s of changing material (bursts of noise, sweeps, chords, near silence and
// silence), so that an encoder at a variable bit rate makes frames of every size.
//   MakeTestTone <sine1k|bin64|left1k|silence|long> <out.wav>
#include "Platform/Audio/WavWriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

int Write(const char* path, const std::vector<float>& samples) {
    std::string error;
    if (Platform::WavWriter::Write(path, samples.data(), static_cast<int64_t>(samples.size() / 2),
                                   error) != 0) {
        std::fprintf(stderr, "MakeTestTone: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

std::vector<float> LongMaterial() {
    constexpr int kSeconds = 40;
    constexpr int kRate = 44100;
    std::vector<float> samples(static_cast<size_t>(kSeconds) * kRate * 2);
    uint32_t seed = 12345;
    // A fixed generator, so that every build makes the same file.
    const auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / (1u << 23) - 1.0;
    };
    for (int n = 0; n < kSeconds * kRate; ++n) {
        const int second = n / kRate;
        const double t = static_cast<double>(n % kRate) / kRate;
        const double w = 2.0 * std::numbers::pi * t;
        double left = 0.0;
        double right = 0.0;
        switch (second % 5) {
            case 0: // bursts of noise, four a second
                left = 0.6 * noise() * std::exp(-12.0 * std::fmod(t, 0.25));
                right = 0.6 * noise() * std::exp(-9.0 * std::fmod(t, 0.25));
                break;
            case 1: // sweeps, a different one on each side
                left = 0.5 * std::sin(w * (200.0 + 4000.0 * t));
                right = 0.4 * std::sin(w * (6000.0 - 5000.0 * t));
                break;
            case 2: // near silence: the encoder's smallest frames
                left = 1e-4 * noise();
                right = 1e-4 * noise();
                break;
            case 3: // a chord with vibrato
                for (double f : {220.0, 277.2, 329.6}) {
                    left += 0.2 * std::sin(w * f * (1.0 + 0.003 * std::sin(w * 5.0)));
                    right += 0.2 * std::sin(w * f * 2.0);
                }
                break;
            default: // digital silence
                break;
        }
        samples[2 * static_cast<size_t>(n)] = static_cast<float>(left);
        samples[2 * static_cast<size_t>(n) + 1] = static_cast<float>(right);
    }
    return samples;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeTestTone <sine1k|bin64|left1k|silence|long> <out.wav>\n");
        return 2;
    }
    const std::string kind = argv[1];
    if (kind == "long") {
        return Write(argv[2], LongMaterial());
    }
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
    return Write(argv[2], samples);
}

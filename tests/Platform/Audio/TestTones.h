#pragma once
// The test mp3s made by the build (see CMakeLists.txt) and the signals they were made from.
#include <cmath>
#include <numbers>
#include <string>

namespace TestTones {

inline std::string Path(const std::string& name) {
    return std::string(KVT_AUDIO_TEST_MEDIA) + "/" + name;
}

constexpr int kToneFrames = 88200;
constexpr double kAmplitude = 0.5;
constexpr double kBin64Hz = 64.0 * 44100.0 / 2048.0;

inline float Sine(double frequency, double amplitude, long long frame) {
    return static_cast<float>(amplitude *
                              std::sin(2.0 * std::numbers::pi * frequency * frame / 44100.0));
}

} // namespace TestTones

#pragma once
// The one sample format the music back end works in: 44100 Hz, two interleaved float channels
// (left, right) in -1 .. 1.
#include <cstdint>

namespace Platform {

constexpr int32_t kAudioSampleRate = 44100;
constexpr int32_t kAudioChannels = 2;

} // namespace Platform

#pragma once
// The one sample format the music back end works in: 44100 Hz, two interleaved float channels
// (left, right) in -1 .. 1.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Platform {

constexpr int32_t kAudioSampleRate = 44100;
constexpr int32_t kAudioChannels = 2;

// 16-bit PCM as written to WAV files and as decoded music is held: -1 .. 1 maps onto
// -32767 .. 32767 (clipped beyond), and back by the same scale, so that a sample converted to
// float and written again gives the same 16-bit value.
constexpr float kPcm16Scale = 32767.0f;
inline int16_t ToPcm16(float sample) {
    return static_cast<int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * kPcm16Scale));
}
inline float FromPcm16(int16_t sample) {
    return static_cast<float>(sample) / kPcm16Scale;
}

} // namespace Platform

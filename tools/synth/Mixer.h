#pragma once

// Renders the arrangement track by track and runs the mix bus: delays, reverb, bus compressor,
// loudness normalisation, limiter and the closing fade.

#include "tools/synth/Score.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Synth {

struct StereoBuffer {
    std::vector<float> left, right;
    long long first = 0; // absolute sample of index 0
    size_t size() const { return left.size(); }
    void resize(size_t n) {
        left.assign(n, 0.0f);
        right.assign(n, 0.0f);
    }
};

struct RenderOptions {
    long long firstSample = 0;
    long long endSample = -1; // -1: the score's length
    int threads = 4;
    double targetLufs = -14.0;
    double ceilingDb = -2.0; // sample peak; leaves room for the codec's overshoot
};

struct MasterReport {
    double loudnessLufs = 0.0;
    double peakDb = 0.0;
    double busGainDb = 0.0;
    // Per instrument (instrumentNames order): RMS in dBFS of the final level over the tenths of
    // a second in which it sounds, and how many seconds that is.
    std::vector<double> trackRmsDb, trackSeconds;
    double tracksSeconds = 0.0, effectsSeconds = 0.0, masteringSeconds = 0.0; // wall clock
};

// The whole chain: tracks in parallel (summed in a fixed order), effects, mastering.
StereoBuffer renderSong(const Score& score, const RenderOptions& options, MasterReport& report);

// Hash of the float samples' bit patterns (FNV-1a 64), for checking that renders repeat.
uint64_t hashSamples(const StereoBuffer& buffer);

} // namespace Synth

#pragma once

// Measurements of a rendered or decoded track.

#include "tools/synth/Score.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Synth {

// Integrated loudness (ITU-R BS.1770-4: K-weighting, 400 ms blocks with 75 % overlap, the
// absolute gate at -70 LUFS and the relative gate 10 LU below). Returns -INFINITY for silence.
double integratedLoudness(const float* left, const float* right, size_t n, double sampleRate);

// Largest absolute sample, in dBFS.
double samplePeakDb(const float* left, const float* right, size_t n);

// Root mean square of both channels over [begin, end), in dBFS.
double rmsDb(const float* left, const float* right, size_t begin, size_t end);

// The level the demo derives from each frame: a 2048-sample Hann-windowed FFT of the mono mix,
// magnitudes scaled so that a full-scale sine centred on a bin reads 1.0 there; 50 times the
// mean of the first 1024 magnitudes. One value per `hop` samples, the window starting there.
class LevelMeter {
public:
    LevelMeter();
    ~LevelMeter();
    LevelMeter(const LevelMeter&) = delete;
    LevelMeter& operator=(const LevelMeter&) = delete;
    // Magnitudes of the 2048 samples from `start` (zeros past the end); 1024 values.
    void spectrum(const float* left, const float* right, size_t n, size_t start,
                  std::vector<float>& magnitudes);
    float level(const float* left, const float* right, size_t n, size_t start);
    std::vector<float> levels(const float* left, const float* right, size_t n, size_t hop);

private:
    struct Impl;
    Impl* m_impl;
};

// A text table per section: RMS, and min / median / p90 / max of the frame levels (60 per s).
// `first` is the song's sample at index 0 of the buffer (an excerpt starts later).
std::string sectionReport(const Score& score, const float* left, const float* right, size_t n,
                          long long first = 0);

// A PNG spectrogram (log frequency) with the section boundaries marked and the frame level
// drawn underneath. Returns false with `error` set when it cannot be written.
bool writeSpectrogram(const std::string& path, const Score& score, const float* left,
                      const float* right, size_t n, std::string& error, long long first = 0);

} // namespace Synth

#pragma once
// The music's frequency spectrum as the effects read it: a 2048-sample real FFT of the mono mix
// (left + right) / 2 under a periodic Hann window, centred on the frame being heard, giving the
// magnitudes of bins 0 .. 1023 (bin k is k × 44100 / 2048 Hz).
//
// Scale: magnitude[k] = |X[k]| × 2 / (sum of the window) = |X[k]| / 512, so a full-scale sine
// (amplitude 1.0) whose frequency is centred on bin k reads 1.0 in bin k (and 0.5 in each
// neighbour, the Hann window's spread); amplitude a reads a. Silence reads exactly 0 in every bin.
// The values never depend on the playback volume.
#include "Platform/Audio/PcmBuffer.h"

#include <memory>

namespace Platform {

class FrequencyAnalyser {
public:
    static constexpr int kWindowFrames = 2048;
    static constexpr int kBins = 1024;

    FrequencyAnalyser();
    ~FrequencyAnalyser();
    FrequencyAnalyser(const FrequencyAnalyser&) = delete;
    FrequencyAnalyser& operator=(const FrequencyAnalyser&) = delete;

    // Writes kBins magnitudes for the window of sound centred on centreFrame.
    void Analyse(const PcmBuffer& sound, int64_t centreFrame, float* magnitudes);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace Platform

/*
 * Turns 2048 frames of sound into 1024 magnitudes: mix to mono, weight by the Hann window,
 * transform, then scale the length of each bin. The transform plan, window table and buffers are
 * built once in State and reused, so one analyser must not run two analyses at once.
 */
#include "Platform/Audio/FrequencyAnalyser.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Platform {

namespace {
struct ConfigDeleter {
    void operator()(kiss_fftr_state* config) const { kiss_fftr_free(config); }
};
// Sum of the periodic Hann window over 2048 samples is exactly 1024.
constexpr float kMagnitudeScale = 2.0f / (FrequencyAnalyser::kWindowFrames / 2);
} // namespace

struct FrequencyAnalyser::State {
    std::unique_ptr<kiss_fftr_state, ConfigDeleter> config{
        kiss_fftr_alloc(kWindowFrames, 0, nullptr, nullptr)};
    std::array<float, kWindowFrames> window{};
    std::array<float, kWindowFrames> input{};
    std::array<kiss_fft_cpx, kWindowFrames / 2 + 1> output{};

    State() {
        for (int n = 0; n < kWindowFrames; ++n) {
            window[n] = static_cast<float>(
                0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / kWindowFrames));
        }
    }
};

FrequencyAnalyser::FrequencyAnalyser() : m_state(std::make_unique<State>()) {}

FrequencyAnalyser::~FrequencyAnalyser() = default;

void FrequencyAnalyser::Analyse(const PcmBuffer& sound, int64_t centreFrame, float* magnitudes) {
    State& s = *m_state;
    // Without a transform plan the caller still gets a full, silent spectrum.
    if (!s.config) {
        std::fill(magnitudes, magnitudes + kBins, 0.0f);
        return;
    }
    // Centred on 5000, the window covers frames 3976 to 6023; a centre below 1024 gives a negative
    // first frame.
    sound.MixMono(centreFrame - kWindowFrames / 2, kWindowFrames, s.input.data());
    for (int n = 0; n < kWindowFrames; ++n) {
        s.input[n] *= s.window[n];
    }
    kiss_fftr(s.config.get(), s.input.data(), s.output.data());
    // The transform yields 1025 bins; the last, at 22050 Hz, is left out.
    for (int k = 0; k < kBins; ++k) {
        const kiss_fft_cpx bin = s.output[k];
        magnitudes[k] = std::sqrt(bin.r * bin.r + bin.i * bin.i) * kMagnitudeScale;
    }
}

} // namespace Platform

#pragma once

// The voices of the synthesizer: one function renders one note of one instrument.

#include "tools/synth/Score.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Synth {

// A parameter over the score: a default (the instrument's, or a "set" line), then the
// automation segments in score order; between and after segments the last value holds.
class ParamCurve {
public:
    ParamCurve() = default;
    ParamCurve(const Score& score, const std::string& instrument, const std::string& param,
               double fallback);
    double at(double beat) const;
    bool automated() const { return !m_segments.empty(); }

private:
    double m_default = 0.0;
    std::vector<Automation> m_segments;
};

struct InstrumentDefaults {
    double gain, cutoff, resonance, reverb, delay, duck, pan, width;
};

const InstrumentDefaults& instrumentDefaults(const std::string& instrument);

struct VoiceContext {
    const Score* score = nullptr;
    const Note* note = nullptr;
    long long startSample = 0; // absolute
    uint64_t seed = 0;
    const ParamCurve* cutoff = nullptr;
    const ParamCurve* resonance = nullptr;
    // The buffer covers absolute samples [first, first + size).
    float* left = nullptr;
    float* right = nullptr;
    long long first = 0;
    long long size = 0;
};

// Adds one note of the named instrument into the buffer; samples outside it are skipped.
void renderVoice(const std::string& instrument, const VoiceContext& context);

// How long after its start a note can still sound, in samples.
long long voiceTailSamples(const std::string& instrument, const Score& score, const Note& note);

} // namespace Synth

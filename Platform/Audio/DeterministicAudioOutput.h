#pragma once
// The clock of capture and tests: nothing is played, and the heard frame moves only when told, by
// exact frame counts, so every run sees the same positions and spectra.
#include "Platform/Audio/AudioOutput.h"

namespace Platform {

class DeterministicAudioOutput final : public AudioOutput {
public:
    AudioClock Clock() const override { return AudioClock::Deterministic; }
    void Start(const PcmBuffer& source, int64_t frame) override;
    int64_t Halt() override;
    int64_t HeardFrame() override { return m_heard; }
    void SetGain(float) override {}
    // Moves on by frames (clamped to the sound's end) while started; a halted clock stands still.
    bool Advance(int64_t frames) override;

private:
    int64_t m_length = 0;
    int64_t m_heard = 0;
    bool m_started = false;
};

} // namespace Platform

#pragma once
// The output of a machine without sound: nothing is played and the heard frame follows the steady
// clock, so the picture runs at the music's pace all the same.
#include "Platform/Audio/AudioOutput.h"

#include <chrono>

namespace Platform {

class SilentAudioOutput final : public AudioOutput {
public:
    AudioClock Clock() const override { return AudioClock::Silent; }
    void Start(const PcmBuffer& source, int64_t frame) override;
    int64_t Halt() override;
    int64_t HeardFrame() override;
    void SetGain(float) override {}

private:
    int64_t m_length = 0;
    int64_t m_startFrame = 0;
    int64_t m_heard = 0;
    bool m_started = false;
    std::chrono::steady_clock::time_point m_startTime;
};

} // namespace Platform

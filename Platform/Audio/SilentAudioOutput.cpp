/*
 * Derives the heard frame from the time since Start, with no samples read. Start must set the
 * origin, length and first heard frame together, since HeardFrame measures from them.
 */
#include "Platform/Audio/SilentAudioOutput.h"

#include "Platform/Audio/AudioFormat.h"

#include <algorithm>

namespace Platform {

void SilentAudioOutput::Start(const PcmBuffer& source, int64_t frame) {
    m_length = source.Frames();
    m_startFrame = std::clamp<int64_t>(frame, 0, m_length);
    m_heard = m_startFrame;
    m_startTime = std::chrono::steady_clock::now();
    m_started = true;
}

int64_t SilentAudioOutput::Halt() {
    const int64_t heard = HeardFrame();
    m_started = false;
    return heard;
}

int64_t SilentAudioOutput::HeardFrame() {
    if (m_started) {
        const std::chrono::duration<double> elapsed =
            std::chrono::steady_clock::now() - m_startTime;
        const auto frames = static_cast<int64_t>(elapsed.count() * kAudioSampleRate);
        // The previous answer is the lower bound, so the position never runs backwards, and it
        // stops at the length.
        m_heard = std::clamp<int64_t>(m_startFrame + frames, m_heard, m_length);
    }
    return m_heard;
}

} // namespace Platform

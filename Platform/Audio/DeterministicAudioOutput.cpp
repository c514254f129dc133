/*
 * Keeps a position that Start clamps into the sound and Advance moves.
 */
#include "Platform/Audio/DeterministicAudioOutput.h"

#include <algorithm>

namespace Platform {

void DeterministicAudioOutput::Start(const PcmBuffer& source, int64_t frame) {
    m_length = source.Frames();
    m_heard = std::clamp<int64_t>(frame, 0, m_length);
    m_started = true;
}

int64_t DeterministicAudioOutput::Halt() {
    m_started = false;
    return m_heard;
}

bool DeterministicAudioOutput::Advance(int64_t frames) {
    if (m_started && frames > 0) {
        // Testing the frames left avoids overflowing the sum: at 90 of 100, advancing by 20 stops
        // at 100.
        m_heard = m_length - m_heard < frames ? m_length : m_heard + frames;
    }
    return true;
}

} // namespace Platform

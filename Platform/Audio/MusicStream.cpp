/*
 * Keeps one sound's place as it starts, stops and jumps on an output. While playing, the place is
 * whatever the output reports as heard; Halt stores that frame in m_position, where the next Play
 * resumes. Volume and spectrum hang on the same state.
 */
#include "Platform/Audio/MusicStream.h"

#include <algorithm>

namespace Platform {

MusicStream::MusicStream(AudioOutput& output, PcmBuffer sound)
    : m_output(output), m_sound(std::move(sound)) {}

MusicStream::~MusicStream() {
    // SdlAudioOutput keeps a pointer to m_sound while started, so it must let go before the
    // members are destroyed.
    Halt();
}

void MusicStream::Play(bool restart) {
    if (m_playing && !restart) {
        return;
    }
    if (restart) {
        m_position = 0;
    } else if (m_playing) {
        m_position = m_output.HeardFrame();
    }
    // Set before Start so that the first chunk already has a volume chosen while stopped.
    m_output.SetGain(m_gain);
    m_output.Start(m_sound, m_position);
    m_playing = true;
}

void MusicStream::Halt() {
    if (m_playing) {
        m_position = m_output.Halt();
        m_playing = false;
    }
}

int64_t MusicStream::PositionFrames() {
    const int64_t frame = m_playing ? m_output.HeardFrame() : m_position;
    return std::clamp<int64_t>(frame, 0, m_sound.Frames());
}

KResult MusicStream::Seek(int64_t frame) {
    if (frame < 0 || frame > m_sound.Frames()) {
        return E_INVALIDARG;
    }
    m_position = frame;
    if (m_playing) {
        // Starting again moves the output's own cursor, which m_position alone would not.
        m_output.Start(m_sound, frame);
    }
    return S_OK;
}

void MusicStream::SetVolume(int32_t percent) {
    m_gain = static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
    if (m_playing) {
        m_output.SetGain(m_gain);
    }
}

void MusicStream::GetSpectrum(float* magnitudes) {
    m_spectrum.Analyse(m_sound, PositionFrames(), magnitudes);
}

int32_t MusicStream::ChannelVolume(int32_t channel) const {
    (void)channel;
    return -1;
}

} // namespace Platform

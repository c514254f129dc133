#pragma once
// One loaded piece of music played through an output: the position, playing state, volume and the
// spectrum at the position heard. Positions are frames at 44100 Hz; a stopped or paused stream
// keeps its position, and a seek lands exactly on the requested frame.
#include "Generic/ResultCodes.h"
#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/FrequencyAnalyser.h"
#include "Platform/Audio/PcmBuffer.h"

#include <cstdint>

namespace Platform {

class MusicStream {
public:
    // The output must outlive the stream.
    MusicStream(AudioOutput& output, PcmBuffer sound);
    ~MusicStream();
    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;

    // Starts playing, from frame 0 when restart is set, else from the kept position. Playing on
    // past the end holds the position at the length until a seek or a restart.
    void Play(bool restart);
    // Stops playing and keeps the position heard at that moment.
    void Halt();
    bool IsPlaying() const { return m_playing; }

    int64_t PositionFrames();
    int64_t LengthFrames() const { return m_sound.Frames(); }
    // Frames outside 0 .. length are refused (E_INVALIDARG) and the position stays where it was.
    KResult Seek(int64_t frame);
    // 0 .. 100, clamped; linear gain percent / 100. Only what is played is scaled.
    void SetVolume(int32_t percent);
    // FrequencyAnalyser::kBins magnitudes at the position heard; see FrequencyAnalyser for the
    // scale.
    void GetSpectrum(float* magnitudes);
    // A compressed stream has no tracker channels: every channel asked for answers -1.
    int32_t ChannelVolume(int32_t channel) const;

    const PcmBuffer& Sound() const { return m_sound; }

private:
    AudioOutput& m_output;
    PcmBuffer m_sound;
    FrequencyAnalyser m_spectrum;
    bool m_playing = false;
    int64_t m_position = 0; // while not playing
    float m_gain = 1.0f;
};

} // namespace Platform

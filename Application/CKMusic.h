#pragma once
// The soundtrack player. The music is the demo's only clock: every frame reads its position in
// seconds, so pausing, seeking or looping the music does the same to the picture.
//
// Positions and lengths are seconds as floats (frames of 44100 Hz underneath, and a seek lands on
// the requested frame). The position is that of the sound being heard and never runs backwards
// while playing; a seek takes effect before the next position query, also while paused. A machine
// without a sound device plays on a silent clock that keeps real time; capture and tests choose a
// deterministic clock that moves only when stepped. A soundtrack that cannot be read is logged and
// replaced by silence of the fallback length, so the picture still plays in full; one cut short
// or damaged is logged and keeps the length it announces, silent after what decodes.
#include "Generic/ResultCodes.h"
#include "Platform/Audio/AudioOutput.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {
class MusicStream;
}

class CKMusic {
public:
    static constexpr int32_t kSampleRate = 44100;
    static constexpr int32_t kSpectrumValues = 1024;
    static constexpr const char* kDefaultFileName = "soundtrack.mp3";

    CKMusic();
    ~CKMusic();
    CKMusic(const CKMusic&) = delete;
    CKMusic& operator=(const CKMusic&) = delete;

    // Opens the output of the chosen clock (SetClock); the window is not needed by our output.
    // Without a sound device the silent clock is used and a log line says why.
    KResult InitDevice(void* windowHandle);
    // Loads fileName (opened as given), or "soundtrack.mp3" beside the executable when empty.
    // E_FAIL when it cannot be read: the stream is then silence of the fallback length. Opens the
    // output first if InitDevice has not.
    KResult Load(const std::string& fileName = {});
    // From the beginning unless paused, in which case playback resumes where it was paused.
    KResult Play();
    // Ignored while stopped or already paused.
    KResult Pause();
    KResult Stop();
    // 0 (silent, the position still advances) .. 100 (full); values outside are clamped.
    KResult SetVolume(int32_t volume);
    // At the end a playing stream holds its position at the length, so the demo sees t >= length;
    // a seek back from there (looping) plays on.
    float GetPosition();
    float GetLength();
    // Seconds from 0 to the length; outside that (or not a number) E_INVALIDARG and no move.
    KResult Seek(float seconds);
    // Fills buffer with kSpectrumValues magnitudes of the sound at the position heard: a
    // 2048-sample FFT of the mono mix under a Hann window, value k for k × 44100 / 2048 Hz. Scale:
    // a full-scale sine centred on bin k reads 1.0 there and 0.5 in each neighbour; amplitude a
    // reads a. The values do not depend on the volume, and silence reads 0 in every bin. Returns
    // kSpectrumValues, or -1 (buffer zeroed) when nothing is loaded.
    int32_t GetSpectrum(float* buffer);
    // Releases the stream and the output; run by the demo's destructor, and by ours.
    KResult Shutdown();

    // Before InitDevice: which clock drives the music (default Automatic).
    void SetClock(Platform::AudioClock clock) { m_clock = clock; }
    // The clock actually in use once the output is open.
    Platform::AudioClock GetClock() const;
    // Length in seconds of the silence that stands in for a soundtrack that cannot be loaded.
    void SetFallbackLength(float seconds) { m_fallbackLength = seconds; }
    // Deterministic clock only: moves the music on by frames while it plays (E_FAIL otherwise).
    KResult StepClock(int64_t frames);
    int64_t GetPositionFrames();
    int64_t GetLengthFrames() const;
    KResult SeekFrames(int64_t frame);
    // The decoded sound of frames [firstFrame, firstFrame + frameCount) as interleaved stereo at
    // full volume (silence outside the music), for a capture to write beside its frames.
    KResult GetSamples(int64_t firstFrame, int64_t frameCount,
                       std::vector<float>& interleavedStereo) const;

    int32_t GetChannelCount() const { return m_channelCount; }
    const int32_t* GetChannelVolumes() const { return m_channelVolumes.get(); }
    bool IsPaused() const { return m_paused; }
    bool IsStopped() const { return m_stopped; }
    int32_t GetVolume() const { return m_volume; }

private:
    void CountChannels();

    int32_t m_channelCount = 0;
    std::unique_ptr<int32_t[]> m_channelVolumes;
    std::unique_ptr<Platform::MusicStream> m_stream;
    bool m_paused = false;
    bool m_stopped = true;
    int32_t m_volume = 0;

    // Released after the stream, by Shutdown.
    std::unique_ptr<Platform::AudioOutput> m_output;
    Platform::AudioClock m_clock = Platform::AudioClock::Automatic;
    float m_fallbackLength = 0.0f;
};

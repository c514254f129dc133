#pragma once
// The music played through SDL 2's audio device at 44100 Hz stereo float. The device pulls chunks
// from its own thread; the heard frame is the frame handed to the device minus what it still holds
// in its buffer, interpolated over the real time since the last chunk so that it moves smoothly
// between chunks, and held from going backwards.
#include "Platform/Audio/AudioOutput.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace Platform {

class SdlAudioOutput final : public AudioOutput {
public:
    // Null with the reason in error when no device opens; allowDummy accepts SDL's "dummy" driver,
    // which plays nothing and keeps no real-time clock of its own.
    static std::unique_ptr<SdlAudioOutput> Open(bool allowDummy, std::string& error);
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    AudioClock Clock() const override { return AudioClock::Device; }
    void Start(const PcmBuffer& source, int64_t frame) override;
    int64_t Halt() override;
    int64_t HeardFrame() override;
    void SetGain(float gain) override;

    // Frames the device holds between being handed a chunk and playing it.
    int32_t LatencyFrames() const { return m_latencyFrames; }

    // The device's request for frames stereo frames, answered on its thread (with its lock held).
    void Feed(float* out, int32_t frames);
    // Frames [cursor, cursor + frames) of source scaled by gain; silence past its end or without
    // one.
    static void FillChunk(const PcmBuffer* source, int64_t cursor, float gain, float* out,
                          int32_t frames);

private:
    SdlAudioOutput(uint32_t device, int32_t latencyFrames);
    int64_t ComputeHeard();

    uint32_t m_device = 0;
    int32_t m_latencyFrames = 0;

    // Shared with the device thread, under the device lock.
    const PcmBuffer* m_source = nullptr;
    int64_t m_cursor = 0;
    float m_gain = 1.0f;
    bool m_anchorValid = false;
    int64_t m_anchorFrame = 0;
    int32_t m_anchorChunk = 0;
    std::chrono::steady_clock::time_point m_anchorTime;

    // The caller's side.
    bool m_started = false;
    int64_t m_heard = 0;
};

} // namespace Platform

#pragma once
// The music played through the browser's Web Audio. The soundtrack is decoded in wasm by the same
// mpg123 as natively, never by the browser's own decoder: the spectrum that drives pictures, the
// position and what a capture writes must come from the very samples the native program gets.
// Those samples are copied in chunks into AudioBuffers and scheduled back to back on the context's
// clock, about a second ahead of what is heard. There are no threads to feed the sound from, so the
// schedule is topped up whenever the player asks for the position, which it does every frame; a
// page whose frames stop (a hidden tab) lets the schedule run dry, and the clock then holds where
// the sound stopped and picks up when it plays again.
//
// The heard frame is the context's currentTime less the latency it reports, counted from the
// moment the first chunk of a Start was scheduled to play: the picture follows what the listener
// hears. A context made before any user gesture stays suspended (and the clock with it) until the
// page's Start button calls Module.kvtResumeAudio() or the viewer clicks or presses a key.
#include "Platform/Audio/AudioOutput.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

class WebAudioOutput final : public AudioOutput {
public:
    // Null with the reason in error when the browser cannot make an AudioContext.
    static std::unique_ptr<WebAudioOutput> Open(std::string& error);
    ~WebAudioOutput() override;
    WebAudioOutput(const WebAudioOutput&) = delete;
    WebAudioOutput& operator=(const WebAudioOutput&) = delete;

    AudioClock Clock() const override { return AudioClock::Device; }
    void Start(const PcmBuffer& source, int64_t frame) override;
    int64_t Halt() override;
    int64_t HeardFrame() override;
    void SetGain(float gain) override;

    // Frames of one scheduled AudioBuffer, and how far ahead of the context's clock the schedule
    // reaches.
    static constexpr int32_t kChunkFrames = 4096;
    static constexpr double kScheduleAheadSeconds = 1.0;
    // How long after now a first chunk is scheduled, so that it is not already late when the
    // audio thread sees it.
    static constexpr double kStartDelaySeconds = 0.05;

private:
    explicit WebAudioOutput(int32_t context);
    // Schedules chunks until the schedule reaches kScheduleAheadSeconds past now.
    void TopUp(double now);
    void ScheduleChunk();
    // The context time at which the frame scheduled next is played.
    double NextChunkTime() const;
    int64_t ComputeHeard(double now) const;

    int32_t m_context = 0; // the handle of the JS side's context, gain and sources

    const PcmBuffer* m_source = nullptr;
    int64_t m_anchorFrame = 0;  // played at m_anchorTime, with every frame after it in order
    double m_anchorTime = 0.0;  // on the context's clock
    int64_t m_scheduledEnd = 0; // the first frame not yet scheduled

    bool m_started = false;
    int64_t m_heard = 0;

    std::vector<float> m_interleaved; // a chunk as the source gives it
    std::vector<float> m_planar;      // the same chunk, left channel then right, for the buffer
};

} // namespace Platform

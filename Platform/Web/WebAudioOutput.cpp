/*
 * Plays one PcmBuffer through the page's audio context by means of an anchor, a source frame
 * paired with the context time at which it plays. From it come both the time of the next chunk and
 * the frame now heard. Start drops the old schedule, sets a new anchor and fills up; each
 * HeardFrame after that reads the clock, raises m_heard and tops up again. The source is held by
 * pointer only, so it must stay alive and unchanged until Halt or another Start.
 */
#include "Platform/Web/WebAudioOutput.h"

#include "Platform/Audio/AudioFormat.h"

#include <algorithm>
#include <cmath>

// The page's side, in Platform/Web/WebAudio.js (linked with --js-library).
extern "C" {
int32_t kvt_web_audio_open(char* error, int32_t errorSize);
void kvt_web_audio_close(int32_t context);
double kvt_web_audio_time(int32_t context);
double kvt_web_audio_latency(int32_t context);
void kvt_web_audio_schedule(int32_t context, const float* planar, int32_t frames, double when);
void kvt_web_audio_stop(int32_t context);
void kvt_web_audio_set_gain(int32_t context, float gain);
}

namespace Platform {

std::unique_ptr<WebAudioOutput> WebAudioOutput::Open(std::string& error) {
    // Zeroed so that a failure which writes no reason reads as empty and gets the stock text.
    char reason[256] = {};
    const int32_t context = kvt_web_audio_open(reason, sizeof reason);
    if (context == 0) {
        error = reason[0] ? reason : "no Web Audio";
        return nullptr;
    }
    return std::unique_ptr<WebAudioOutput>(new WebAudioOutput(context));
}

WebAudioOutput::WebAudioOutput(int32_t context)
    : m_context(context), m_interleaved(size_t{kChunkFrames} * kAudioChannels),
      m_planar(size_t{kChunkFrames} * kAudioChannels) {}

WebAudioOutput::~WebAudioOutput() {
    kvt_web_audio_close(m_context);
}

void WebAudioOutput::Start(const PcmBuffer& source, int64_t frame) {
    // A seek while playing: what was scheduled from the old position is dropped, not heard.
    kvt_web_audio_stop(m_context);
    frame = std::clamp<int64_t>(frame, 0, source.Frames());
    m_source = &source;
    m_anchorFrame = frame;
    m_scheduledEnd = frame;
    const double now = kvt_web_audio_time(m_context);
    m_anchorTime = now + kStartDelaySeconds;
    m_started = true;
    m_heard = frame;
    TopUp(now);
}

int64_t WebAudioOutput::Halt() {
    // Asked before the stop, while m_source and the anchor still stand. HeardFrame may schedule
    // more chunks on the way; the stop drops them too.
    const int64_t heard = HeardFrame();
    kvt_web_audio_stop(m_context);
    m_source = nullptr;
    m_started = false;
    return heard;
}

int64_t WebAudioOutput::HeardFrame() {
    if (m_started) {
        const double now = kvt_web_audio_time(m_context);
        // The maximum keeps the position from running backwards when the reported latency grows.
        m_heard = std::max(m_heard, ComputeHeard(now));
        TopUp(now);
    }
    return m_heard;
}

void WebAudioOutput::SetGain(float gain) {
    kvt_web_audio_set_gain(m_context, std::clamp(gain, 0.0f, 1.0f));
}

int64_t WebAudioOutput::ComputeHeard(double now) const {
    const double heardTime = now - kvt_web_audio_latency(m_context);
    const double played = std::floor((heardTime - m_anchorTime) * kAudioSampleRate);
    // Nothing past what was scheduled has been played, however late the page is in topping up.
    const int64_t limit = std::min(m_scheduledEnd, m_source->Frames());
    // Until the first frame has got through the latency the anchor is the answer. Written as a
    // negation so that NaN lands here too.
    if (!(played > 0.0)) {
        return std::min(m_anchorFrame, limit);
    }
    // The cap keeps the cast within int64_t.
    return std::min(m_anchorFrame + static_cast<int64_t>(std::min(played, 1e15)), limit);
}

double WebAudioOutput::NextChunkTime() const {
    return m_anchorTime + static_cast<double>(m_scheduledEnd - m_anchorFrame) / kAudioSampleRate;
}

void WebAudioOutput::TopUp(double now) {
    if (!m_source || m_scheduledEnd >= m_source->Frames()) {
        return;
    }
    // At now = 10.0 a chunk due at 10.005 counts as late and moves to 10.05.
    if (NextChunkTime() < now + 0.01) {
        // The schedule ran dry (frames came too far apart): the sound went quiet at m_scheduledEnd
        // and goes on from there, so the clock is anchored anew where it resumes.
        m_anchorFrame = m_scheduledEnd;
        m_anchorTime = now + kStartDelaySeconds;
    }
    while (m_scheduledEnd < m_source->Frames() && NextChunkTime() < now + kScheduleAheadSeconds) {
        ScheduleChunk();
    }
}

void WebAudioOutput::ScheduleChunk() {
    const auto frames =
        static_cast<int32_t>(std::min<int64_t>(kChunkFrames, m_source->Frames() - m_scheduledEnd));
    m_source->CopyFrames(m_scheduledEnd, frames, m_interleaved.data());
    float* left = m_planar.data();
    // The right channel follows the frames really copied, so a short last chunk stays packed.
    float* right = left + frames;
    for (int32_t i = 0; i < frames; ++i) {
        left[i] = m_interleaved[2 * size_t(i)];
        right[i] = m_interleaved[2 * size_t(i) + 1];
    }
    kvt_web_audio_schedule(m_context, m_planar.data(), frames, NextChunkTime());
    m_scheduledEnd += frames;
}

} // namespace Platform

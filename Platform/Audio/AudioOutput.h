#pragma once
// Where the music goes and the clock that says which frame of it is being heard. The player reads
// its position from here every frame, so the position is that of the sound reaching the listener,
// and it never runs backwards between one Start and the next.
#include "Platform/Audio/PcmBuffer.h"

#include <memory>
#include <string>

namespace Platform {

enum class AudioClock {
    Automatic,     // the sound device; the silent clock when none can be opened
    Device,        // the sound device, even SDL's "dummy" driver; fails without one
    Silent,        // nothing is played, the position follows a monotonic real-time clock
    Deterministic, // nothing is played, the position moves only by Advance (capture, tests)
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    virtual AudioClock Clock() const = 0;
    // Hands out source from frame on; the heard position is frame from now and then advances. The
    // source must outlive the next Halt.
    virtual void Start(const PcmBuffer& source, int64_t frame) = 0;
    // Stops handing out sound and forgets the source; returns the frame heard at that moment.
    virtual int64_t Halt() = 0;
    // While started, the frame being heard, at most the source's length; unchanged once halted.
    virtual int64_t HeardFrame() = 0;
    // Linear gain applied to what is played, 0 .. 1.
    virtual void SetGain(float gain) = 0;
    // Moves a deterministic clock on by frames while started; the real-time clocks ignore it and
    // return false.
    virtual bool Advance(int64_t frames) {
        (void)frames;
        return false;
    }
};

// Opens the output for clock. With Automatic, a machine without a usable sound device (or with
// SDL_AUDIODRIVER=dummy) gets the silent clock, and note says why; Device returns null and the
// reason in note when no device opens.
std::unique_ptr<AudioOutput> OpenAudioOutput(AudioClock clock, std::string& note);

} // namespace Platform

/*
 * Maps a clock choice to the output that provides it; Automatic alone tries the sound device and
 * settles for silence.
 */
#include "Platform/Audio/AudioOutput.h"

#include "Platform/Audio/DeterministicAudioOutput.h"
#include "Platform/Audio/SdlAudioOutput.h"
#include "Platform/Audio/SilentAudioOutput.h"

namespace Platform {

std::unique_ptr<AudioOutput> OpenAudioOutput(AudioClock clock, std::string& note) {
    note.clear();
    switch (clock) {
        case AudioClock::Deterministic:
            return std::make_unique<DeterministicAudioOutput>();
        case AudioClock::Silent:
            return std::make_unique<SilentAudioOutput>();
        case AudioClock::Device:
            return SdlAudioOutput::Open(true, note);
        case AudioClock::Automatic:
            break;
    }
    // When this fails, whatever Open wrote to note stays there, so the caller gets a silent clock
    // together with the reason.
    if (std::unique_ptr<AudioOutput> device = SdlAudioOutput::Open(false, note)) {
        return device;
    }
    return std::make_unique<SilentAudioOutput>();
}

} // namespace Platform

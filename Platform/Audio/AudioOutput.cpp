#include "Platform/Audio/AudioOutput.h"

#include "Platform/Audio/DeterministicAudioOutput.h"
#include "Platform/Audio/SilentAudioOutput.h"
#if defined(__EMSCRIPTEN__)
#include "Platform/Web/WebAudioOutput.h"
#else
#include "Platform/Audio/SdlAudioOutput.h"
#endif

namespace Platform {

namespace {

// The machine's sound: SDL's device natively, Web Audio in a browser. Only SDL has a driver that
// opens without playing anything ("dummy"), which strict accepts.
std::unique_ptr<AudioOutput> OpenDevice(bool strict, std::string& note) {
#if defined(__EMSCRIPTEN__)
    (void)strict;
    return WebAudioOutput::Open(note);
#else
    return SdlAudioOutput::Open(strict, note);
#endif
}

} // namespace

std::unique_ptr<AudioOutput> OpenAudioOutput(AudioClock clock, std::string& note) {
    note.clear();
    switch (clock) {
        case AudioClock::Deterministic:
            return std::make_unique<DeterministicAudioOutput>();
        case AudioClock::Silent:
            return std::make_unique<SilentAudioOutput>();
        case AudioClock::Device:
            return OpenDevice(true, note);
        case AudioClock::Automatic:
            break;
    }
    if (std::unique_ptr<AudioOutput> device = OpenDevice(false, note)) {
        return device;
    }
    return std::make_unique<SilentAudioOutput>();
}

} // namespace Platform

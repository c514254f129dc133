#include "Platform/Audio/SdlAudioOutput.h"

#include "Platform/Audio/AudioFormat.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstring>

namespace Platform {

namespace {
constexpr int kChunkFrames = 1024;

void SDLCALL DeviceCallback(void* userData, Uint8* stream, int bytes) {
    const int frames = bytes / static_cast<int>(sizeof(float) * kAudioChannels);
    static_cast<SdlAudioOutput*>(userData)->Feed(reinterpret_cast<float*>(stream), frames);
}

// Holds the device lock for a scope, so that the device thread sees the fields change together.
class DeviceLock {
public:
    explicit DeviceLock(uint32_t device) : m_device(device) { SDL_LockAudioDevice(m_device); }
    ~DeviceLock() { SDL_UnlockAudioDevice(m_device); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    uint32_t m_device;
};
// ALSA writes every failure of its configuration to standard error ("ALSA lib ..."), eight lines
// on a machine without a sound card before SDL gives up on it. SDL's own error says why a device
// could not be opened, and the caller reports that once, so ALSA's lines are dropped. SDL loads
// the same libasound, so the handler set here is the one its calls see.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

} // namespace

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::Open(bool allowDummy, std::string& error) {
    snd_lib_error_set_handler(&IgnoreAlsaMessage);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio driver: ") + SDL_GetError();
        return nullptr;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!allowDummy && driver && std::strcmp(driver, "dummy") == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        error = "SDL audio driver is \"dummy\"";
        return nullptr;
    }
    // The object's address goes to the device before it is opened; it is only used once unpaused.
    std::unique_ptr<SdlAudioOutput> output(new SdlAudioOutput(0, kChunkFrames));
    SDL_AudioSpec wanted{};
    wanted.freq = kAudioSampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = kAudioChannels;
    wanted.samples = kChunkFrames;
    wanted.callback = DeviceCallback;
    wanted.userdata = output.get();
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware wants behind this format.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        error = std::string("no audio device: ") + SDL_GetError();
        output.reset();
        return nullptr;
    }
    output->m_device = device;
    output->m_latencyFrames = obtained.samples > 0 ? obtained.samples : kChunkFrames;
    return output;
}

SdlAudioOutput::SdlAudioOutput(uint32_t device, int32_t latencyFrames)
    : m_device(device), m_latencyFrames(latencyFrames) {}

SdlAudioOutput::~SdlAudioOutput() {
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::Start(const PcmBuffer& source, int64_t frame) {
    frame = std::clamp<int64_t>(frame, 0, source.Frames());
    {
        DeviceLock lock(m_device);
        m_source = &source;
        m_cursor = frame;
        m_anchorValid = false;
    }
    m_started = true;
    m_heard = frame;
    SDL_PauseAudioDevice(m_device, 0);
}

int64_t SdlAudioOutput::Halt() {
    const int64_t heard = HeardFrame();
    // Once paused the device no longer calls back, and whatever it still held is not played: a
    // later Start from the returned frame repeats nothing and skips nothing.
    SDL_PauseAudioDevice(m_device, 1);
    {
        DeviceLock lock(m_device);
        m_source = nullptr;
        m_anchorValid = false;
    }
    m_started = false;
    return heard;
}

int64_t SdlAudioOutput::HeardFrame() {
    if (m_started) {
        m_heard = std::max(m_heard, ComputeHeard());
    }
    return m_heard;
}

int64_t SdlAudioOutput::ComputeHeard() {
    DeviceLock lock(m_device);
    if (!m_anchorValid || !m_source) {
        return m_heard;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - m_anchorTime;
    const auto played =
        std::min<int64_t>(static_cast<int64_t>(elapsed.count() * kAudioSampleRate), m_anchorChunk);
    return std::min(m_anchorFrame + played, m_source->Frames());
}

void SdlAudioOutput::SetGain(float gain) {
    DeviceLock lock(m_device);
    m_gain = std::clamp(gain, 0.0f, 1.0f);
}

void SdlAudioOutput::Feed(float* out, int32_t frames) {
    FillChunk(m_source, m_cursor, m_gain, out, frames);
    if (!m_source) {
        return;
    }
    // The chunk's first frame is heard once the device has played what it already holds.
    m_anchorFrame = m_cursor - m_latencyFrames;
    m_anchorChunk = frames;
    m_anchorTime = std::chrono::steady_clock::now();
    m_anchorValid = true;
    m_cursor += frames;
}

void SdlAudioOutput::FillChunk(const PcmBuffer* source, int64_t cursor, float gain, float* out,
                               int32_t frames) {
    if (!source) {
        std::fill(out, out + int64_t{frames} * kAudioChannels, 0.0f);
        return;
    }
    source->CopyFrames(cursor, frames, out);
    if (gain != 1.0f) {
        std::transform(out, out + int64_t{frames} * kAudioChannels, out,
                       [gain](float sample) { return sample * gain; });
    }
}

} // namespace Platform

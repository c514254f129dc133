/*
 * Decodes a soundtrack into memory and plays it through one audio output, with positions and
 * lengths counted in frames underneath. InitDevice opens the output; Load decodes the file or
 * makes silence, then gives the sound to a new stream built on that output. Calls that take
 * seconds convert them and hand over to their frame counterparts. The stream holds the position,
 * while the paused and stopped flags kept here decide whether Play restarts or resumes. The stream
 * refers to the output, so it has to be released first.
 */
#include "Application/CKMusic.h"

#include "Generic/CKLogFile.h"
#include "Generic/FilePath.h"
#include "Generic/ProgramFolders.h"
#include "Generic/Utf8.h"
#include "Platform/Audio/Mp3Decoder.h"
#include "Platform/Audio/MusicStream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The log's lines are UTF-16; our messages are built in UTF-8 around file names and reasons.
std::u16string Wide(const std::string& text) {
    return Utf8ToUtf16(text);
}

// Media live in the media folder, wherever the program was started from.
std::string DefaultSoundtrackPath() {
    return MediaFolder() + CKMusic::kDefaultFileName;
}

// Finite seconds only. Far beyond any music the value is held, so that the rounding stays defined
// and the stream refuses it as outside.
int64_t SecondsToFrames(double seconds) {
    // 2.5 s gives frame 110250, while -5 s is held at -1, still outside the music. The upper bound
    // of 1e15 fits in 64 bits, which llround needs for a defined result.
    return std::llround(std::clamp(seconds * CKMusic::kSampleRate, -1.0, 1e15));
}

float FramesToSeconds(int64_t frames) {
    // Divides in double and narrows last: a float holds whole numbers exactly only up to 16777216,
    // about 380 s of frames.
    return static_cast<float>(static_cast<double>(frames) / CKMusic::kSampleRate);
}

std::string Seconds(int64_t frames) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", FramesToSeconds(frames));
    return text;
}

// The music keeps the length the file announces, so the picture still runs to its end.
std::string DamageMessage(const std::string& path, const Platform::Mp3Decoder::Damage& damage) {
    const std::string reason = damage.reason.empty() ? "" : " (" + damage.reason + ")";
    return "Damaged music file: " + path + " decodes to " + Seconds(damage.decodedFrames) +
           " s of the " + Seconds(damage.announcedFrames) + " s it announces" + reason +
           "; silence plays after the cut";
}

} // namespace

CKMusic::CKMusic() = default;

CKMusic::~CKMusic() {
    Shutdown();
}

KResult CKMusic::InitDevice(void* windowHandle) {
    (void)windowHandle;
    // An output that is already open is kept, so a clock chosen after this point has no effect
    // until Shutdown has released it.
    if (m_output) {
        return S_OK;
    }
    std::string note;
    m_output = Platform::OpenAudioOutput(m_clock, note);
    if (!m_output) {
        KVT_LOG_ERROR(u"CKMusic::InitDevice",
                      Wide("Couldn't open the audio device: " + note).c_str());
        return E_FAIL;
    }
    // Only an automatic choice that ended on the silent clock is reported; a caller who asked for
    // that clock gets no notice.
    if (m_clock == Platform::AudioClock::Automatic &&
        m_output->Clock() == Platform::AudioClock::Silent) {
        KVT_LOG_NOTICE(
            u"CKMusic::InitDevice",
            Wide("No audio output (" + note + "); the music runs silently in real time").c_str());
    }
    return S_OK;
}

KResult CKMusic::Load(const std::string& fileName) {
    if (m_stream) {
        m_stream->Halt();
    }
    m_stopped = true;
    if (!m_output && Failed(InitDevice(nullptr))) {
        return E_FAIL;
    }
    // Dropped before decoding, so the old and the new sound are not both held in memory.
    m_stream.reset();

    const std::string path = fileName.empty() ? DefaultSoundtrackPath() : fileName;
    Platform::PcmBuffer sound;
    std::string error;
    Platform::Mp3Decoder::Damage damage;
    KResult result = Platform::Mp3Decoder::OpenFile(path, sound, error, &damage);
    // Checked apart from the result, because a damaged file can still load successfully.
    if (damage.decodedFrames >= 0) {
        KVT_LOG_ERROR(u"CKMusic::Load", Wide(DamageMessage(path, damage)).c_str());
    }
    if (Failed(result)) {
        // SecondsToFrames accepts finite values only, so a fallback length that is infinite or not
        // a number becomes zero.
        const float fallback = std::isfinite(m_fallbackLength) ? m_fallbackLength : 0.0f;
        sound = Platform::PcmBuffer::Silence(
            std::min(SecondsToFrames(fallback), Platform::Mp3Decoder::kMaxFrames));
        KVT_LOG_ERROR(u"CKMusic::Load",
                      Wide("Couldn't load music file: " + path + " (" + error + "); playing " +
                           Seconds(sound.Frames()) + " s of silence instead")
                          .c_str());
    }
    m_stream = std::make_unique<Platform::MusicStream>(*m_output, std::move(sound));
    // A new stream knows nothing of earlier SetVolume calls, so the kept volume is applied again.
    // The result returned below is still the decoder's, even when silence now stands in.
    m_stream->SetVolume(m_volume);
    CountChannels();
    return result;
}

// Probes indices upwards until the stream answers -1: if 0 and 1 give volumes and 2 gives -1, the
// count is 2. Needs a stream; the volumes start at zero.
void CKMusic::CountChannels() {
    int32_t count = 0;
    while (m_stream->ChannelVolume(count) != -1) {
        ++count;
    }
    m_channelCount = count;
    m_channelVolumes = std::make_unique<int32_t[]>(static_cast<size_t>(count));
}

KResult CKMusic::Play() {
    if (!m_stream) {
        return S_OK;
    }
    // True starts from the beginning, false resumes, so the flag must be read before it is cleared
    // below.
    m_stream->Play(!m_paused);
    m_paused = false;
    m_stopped = false;
    return S_OK;
}

KResult CKMusic::Pause() {
    if (!m_stream || m_stopped || m_paused) {
        return S_OK;
    }
    m_stream->Halt();
    m_paused = true;
    return S_OK;
}

KResult CKMusic::Stop() {
    if (m_stream) {
        m_stream->Halt();
    }
    m_stopped = true;
    return S_OK;
}

KResult CKMusic::SetVolume(int32_t volume) {
    // Kept even without a stream, for Load to apply later.
    m_volume = std::clamp(volume, 0, 100);
    if (m_stream) {
        m_stream->SetVolume(m_volume);
    }
    return S_OK;
}

float CKMusic::GetPosition() {
    return FramesToSeconds(GetPositionFrames());
}

float CKMusic::GetLength() {
    return FramesToSeconds(GetLengthFrames());
}

int64_t CKMusic::GetPositionFrames() {
    return m_stream ? m_stream->PositionFrames() : 0;
}

int64_t CKMusic::GetLengthFrames() const {
    return m_stream ? m_stream->LengthFrames() : 0;
}

KResult CKMusic::Seek(float seconds) {
    // Must come before the conversion: clamping lets NaN through, and rounding NaN has no defined
    // result.
    if (!std::isfinite(seconds)) {
        return E_INVALIDARG;
    }
    return SeekFrames(SecondsToFrames(seconds));
}

KResult CKMusic::SeekFrames(int64_t frame) {
    return m_stream ? m_stream->Seek(frame) : E_FAIL;
}

int32_t CKMusic::GetSpectrum(float* buffer) {
    if (!buffer) {
        return -1;
    }
    if (!m_stream) {
        std::fill(buffer, buffer + kSpectrumValues, 0.0f);
        return -1;
    }
    // The channel volumes are refreshed only here, so GetChannelVolumes shows them as of the last
    // spectrum query.
    for (int32_t i = 0; i < m_channelCount; ++i) {
        m_channelVolumes[i] = m_stream->ChannelVolume(i);
    }
    m_stream->GetSpectrum(buffer);
    return kSpectrumValues;
}

KResult CKMusic::Shutdown() {
    // The destructor relies on this order: members are destroyed in reverse order of declaration,
    // which alone would release the output before the stream.
    m_stream.reset();
    m_output.reset();
    m_channelVolumes.reset();
    return S_OK;
}

Platform::AudioClock CKMusic::GetClock() const {
    return m_output ? m_output->Clock() : m_clock;
}

KResult CKMusic::StepClock(int64_t frames) {
    if (!m_output || m_output->Clock() != Platform::AudioClock::Deterministic || frames < 0) {
        return E_FAIL;
    }
    m_output->Advance(frames);
    return S_OK;
}

KResult CKMusic::GetSamples(int64_t firstFrame, int64_t frameCount,
                            std::vector<float>& interleavedStereo) const {
    if (!m_stream || frameCount < 0 || frameCount > Platform::Mp3Decoder::kMaxFrames) {
        return E_INVALIDARG;
    }
    // Two floats per frame: 100 frames need 200 values. The bound on frameCount above keeps this
    // allocation limited.
    interleavedStereo.resize(static_cast<size_t>(frameCount) * 2);
    m_stream->Sound().CopyFrames(firstFrame, frameCount, interleavedStereo.data());
    return S_OK;
}

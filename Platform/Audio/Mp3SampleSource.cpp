#include "Platform/Audio/Mp3SampleSource.h"

#include "Generic/CKLogFile.h"
#include "Generic/Utf8.h"
#include "Platform/Audio/AudioFormat.h"
#include "Platform/Audio/Mp3Reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Platform {

namespace {

// Frames decoded and dropped before a seek target. A layer-3 frame's main data may begin up to
// 511 bytes before its header, several frames back at low bit rates, and a frame's output also
// needs the two frames before it; the count is even so that the decode starts on an even frame.
constexpr long kSeekPreroll = 16;
// How much further back each later attempt starts, in frames, before decoding from the start.
constexpr int64_t kRetryBacks[] = {0, 16, 128};

} // namespace

uint64_t Mp3SampleSource::Fingerprint(const float* stereo, int64_t frames) {
    uint64_t hash = 14695981039346656037ull;
    for (int64_t i = 0; i < frames * 2; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, &stereo[i], sizeof bits);
        hash = (hash ^ bits) * 1099511628211ull;
    }
    return hash;
}

Mp3SampleSource::Mp3SampleSource(std::vector<unsigned char> bytes, int64_t frames,
                                 std::vector<uint64_t> fingerprints)
    : m_bytes(std::move(bytes)), m_frames(std::max<int64_t>(frames, 0)),
      m_fingerprints(std::move(fingerprints)), m_logThread(std::this_thread::get_id()),
      m_blocks(kCachedBlocks) {
    std::string error;
    m_readerOpen = Reopen(error);
    if (!m_readerOpen) {
        Fail("Couldn't open the music for decoding (" + error + "); it plays as silence");
    }
    m_scratch.resize(static_cast<size_t>(kBlockFrames) * kAudioChannels);
}

bool Mp3SampleSource::Reopen(std::string& reason) const {
    auto reader = std::make_unique<Mp3Reader>();
    if (Failed(reader->OpenMemory(m_bytes.data(), m_bytes.size(), reason))) {
        return false;
    }
    // Opened and scanned as the first decode was, so that reading on from here gives what it gave.
    reader->Scan();
    reader->SetSeekPreroll(kSeekPreroll);
    m_reader = std::move(reader);
    return true;
}

Mp3SampleSource::~Mp3SampleSource() = default;

void Mp3SampleSource::Read(int64_t first, int64_t count, float* out) const {
    std::string message;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int64_t frame = first; frame < first + count;) {
            if (frame < 0 || frame >= m_frames) {
                // Not asked for by PcmBuffer, which clips; silence rather than a read outside.
                std::fill_n(out + (frame - first) * 2, 2, 0.0f);
                ++frame;
                continue;
            }
            const int64_t index = frame / kBlockFrames;
            const Block& block = Fetch(index);
            const int64_t offset = frame - index * kBlockFrames;
            const int64_t n =
                std::min({kBlockFrames - offset, first + count - frame, m_frames - frame});
            std::copy(block.samples.begin() + offset * 2, block.samples.begin() + (offset + n) * 2,
                      out + (frame - first) * 2);
            frame += n;
        }
        if (!m_failure.empty() && !m_failureLogged && std::this_thread::get_id() == m_logThread) {
            message.swap(m_failure);
            m_failureLogged = true;
        }
    }
    if (!message.empty()) {
        KVT_LOG_ERROR(u"Mp3SampleSource::Read", Utf8ToUtf16(message).c_str());
    }
}

const Mp3SampleSource::Block& Mp3SampleSource::Fetch(int64_t index) const {
    Block* oldest = &m_blocks.front();
    for (Block& block : m_blocks) {
        if (block.index == index) {
            block.lastUse = ++m_useCount;
            return block;
        }
        if (block.lastUse < oldest->lastUse) {
            oldest = &block;
        }
    }
    const int64_t start = index * kBlockFrames;
    oldest->samples.resize(static_cast<size_t>(std::min(kBlockFrames, m_frames - start)) * 2);
    if (!Decode(index, *oldest)) {
        std::fill(oldest->samples.begin(), oldest->samples.end(), 0.0f);
    }
    oldest->index = index;
    oldest->lastUse = ++m_useCount;
    return *oldest;
}

bool Mp3SampleSource::Decode(int64_t index, Block& block) const {
    if (!m_readerOpen) {
        return false;
    }
    const int64_t start = index * kBlockFrames;
    std::string reason;
    if (m_decoderFrame == start && DecodeOn(index, block, reason)) {
        return true;
    }
    for (int64_t back : kRetryBacks) {
        if (DecodeAfterSeek(index, back, block, reason)) {
            return true;
        }
    }
    // Decoding from the start on a decoder made afresh is what the fingerprints were taken from (a
    // damaged file can leave a restarted decoder elsewhere than a new one); it costs up to a whole
    // decode of the file, so it only ever serves a file the seeks cannot reproduce.
    if (Reopen(reason)) {
        m_decoderFrame = 0;
        if (Skip(start, reason) && DecodeOn(index, block, reason)) {
            return true;
        }
    }
    m_decoderFrame = -1;
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", static_cast<double>(start) / kAudioSampleRate);
    Fail("Couldn't decode the music at " + std::string(at) + " s (" + reason +
         "); that part plays as silence");
    return false;
}

bool Mp3SampleSource::DecodeAfterSeek(int64_t index, int64_t framesBack, Block& block,
                                      std::string& reason) const {
    const int64_t start = index * kBlockFrames;
    // Output sample s lies in mp3 frame (s + delay) / length, the delay being the encoder's and
    // decoder's start-up samples that gapless decoding drops: leaving the delay out gives that
    // frame or an earlier one. A delay longer than a frame is met by stepping back.
    int64_t frame = std::max<int64_t>(start / m_reader->SamplesPerFrame() - framesBack, 0);
    frame -= frame % 2;
    for (;;) {
        int64_t sample = 0;
        if (Failed(m_reader->Restart(reason)) ||
            Failed(m_reader->SeekFrame(frame, sample, reason))) {
            m_decoderFrame = -1;
            return false;
        }
        if (sample <= start) {
            m_decoderFrame = sample;
            break;
        }
        if (frame == 0) {
            reason = "seek landed past its target";
            m_decoderFrame = -1;
            return false;
        }
        frame = std::max<int64_t>(frame - 2, 0);
    }
    return Skip(start, reason) && DecodeOn(index, block, reason);
}

bool Mp3SampleSource::Skip(int64_t target, std::string& reason) const {
    while (m_decoderFrame < target) {
        const int64_t want = std::min(kBlockFrames, target - m_decoderFrame);
        int64_t got = 0;
        const Mp3Reader::Status status = m_reader->Read(m_scratch.data(), want, got, reason);
        m_decoderFrame += got;
        if (status == Mp3Reader::Status::Failed ||
            (status == Mp3Reader::Status::Done && m_decoderFrame < target)) {
            if (status == Mp3Reader::Status::Done) {
                reason = "the sound ends early";
            }
            m_decoderFrame = -1;
            return false;
        }
    }
    return true;
}

bool Mp3SampleSource::DecodeOn(int64_t index, Block& block, std::string& reason) const {
    const int64_t frames = static_cast<int64_t>(block.samples.size() / 2);
    int64_t done = 0;
    while (done < frames) {
        int64_t got = 0;
        const Mp3Reader::Status status =
            m_reader->Read(block.samples.data() + done * 2, frames - done, got, reason);
        done += got;
        // A damaged file's sound ends where its decoding failed: the last block may end there.
        if (status == Mp3Reader::Status::Failed && done < frames) {
            m_decoderFrame = -1;
            return false;
        }
        if (status == Mp3Reader::Status::Done && done < frames) {
            reason = "the sound ends early";
            m_decoderFrame = -1;
            return false;
        }
    }
    m_decoderFrame += frames;
    if (static_cast<size_t>(index) >= m_fingerprints.size() ||
        Fingerprint(block.samples.data(), frames) != m_fingerprints[static_cast<size_t>(index)]) {
        reason = "the decoded samples differ from the first decode";
        m_decoderFrame = -1;
        return false;
    }
    return true;
}

void Mp3SampleSource::Fail(const std::string& reason) const {
    if (!m_failureLogged && m_failure.empty()) {
        m_failure = reason;
    }
}

} // namespace Platform

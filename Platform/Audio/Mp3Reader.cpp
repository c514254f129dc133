/*
 * Wraps one mpg123 handle that turns an mp3, read by path or from a caller's bytes, into stereo
 * float samples. Opening creates the handle, allows float output alone, checks the rate and
 * records the length the file expects of itself, with a second short-lived handle telling an
 * announced length from a guess. Scan then measures the real length and keeps a frame index, which
 * Restart gives back to the reopened decoder before SeekFrame. Read delivers samples from wherever
 * the decoder stands, so its position is shared state between these calls.
 */
#include "Platform/Audio/Mp3Reader.h"

#include "Platform/Audio/AudioFormat.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Platform {

namespace {

// Initialises mpg123 once for the whole process, even when readers are made on several threads.
// The first result is kept, so a failed initialisation is not tried again.
bool LibraryReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = mpg123_init() == MPG123_OK; });
    return ready;
}

// The most floats one mpg123 read hands over.
constexpr size_t kChunkFloats = 16384;

} // namespace

Mp3Reader::Mp3Reader() : m_chunk(kChunkFloats) {}

// A failed opening leaves its handle in place, so it is released here as well.
Mp3Reader::~Mp3Reader() {
    if (m_handle) {
        mpg123_close(m_handle);
        mpg123_delete(m_handle);
    }
}

KResult Mp3Reader::OpenFile(const std::string& path, std::string& error) {
    m_path = path;
    return Open(path.c_str(), error);
}

KResult Mp3Reader::OpenMemory(const unsigned char* bytes, size_t size, std::string& error) {
    // The bytes are not copied, and m_path stays empty, which is how Reopen knows to rewind them
    // instead of opening a file.
    m_memory = {bytes, size, 0};
    return Open(nullptr, error);
}

KResult Mp3Reader::Open(const char* path, std::string& error) {
    if (!LibraryReady()) {
        error = "mp3 decoder could not be initialised";
        return E_FAIL;
    }
    int result = MPG123_OK;
    m_handle = mpg123_new(nullptr, &result);
    if (!m_handle) {
        error = std::string("mp3 decoder unavailable: ") + mpg123_plain_strerror(result);
        return E_FAIL;
    }
    // Float samples at the file's own rate, never resampled, mono or stereo.
    mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    // With every default format cleared and float alone added back, the decoder cannot deliver
    // another encoding, so Read may treat m_chunk as floats without looking at the encoding.
    mpg123_format_none(m_handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    // For memory, mpg123 keeps the address of m_memory and moves its position through the two
    // callbacks. The null cleanup callback means that closing the handle leaves m_memory alone,
    // ready for Reopen.
    const bool opened = path ? mpg123_open(m_handle, path) == MPG123_OK
                             : mpg123_replace_reader_handle(m_handle, ReadMemory, SeekMemory,
                                                            nullptr) == MPG123_OK &&
                                   mpg123_open_handle(m_handle, &m_memory) == MPG123_OK;
    if (!opened) {
        error = std::string("cannot open: ") + mpg123_strerror(m_handle);
        return E_FAIL;
    }
    if (Failed(CheckFormat(error))) {
        return E_FAIL;
    }
    const off_t expected = mpg123_length(m_handle);
    m_expected = expected >= 0 ? static_cast<int64_t>(expected) : -1;
    // mpg123_length gives a number for a guess too, so the first frame is examined to find out
    // whether the file itself states it. Mp3Decoder relies on the difference when it sets the
    // length of a sound that decoded without an error.
    m_announced = m_expected >= 0 && InfoFrameCountsFrames(path);
    return S_OK;
}

// Any step that fails here answers false, so the length counts as a guess and the opening still
// succeeds.
bool Mp3Reader::InfoFrameCountsFrames(const char* path) const {
    int result = MPG123_OK;
    mpg123_handle* probe = mpg123_new(nullptr, &result);
    if (!probe) {
        return false;
    }
    // The info frame handed over as the first frame, instead of being taken in.
    mpg123_param(probe, MPG123_ADD_FLAGS, MPG123_IGNORE_INFOFRAME | MPG123_QUIET, 0.0);
    // A cursor of its own over the same bytes, so that the probe does not move the position the
    // main decoder reads from.
    Memory memory{m_memory.bytes, m_memory.size, 0};
    const bool opened =
        path ? mpg123_open(probe, path) == MPG123_OK
             : mpg123_replace_reader_handle(probe, ReadMemory, SeekMemory, nullptr) == MPG123_OK &&
                   mpg123_open_handle(probe, &memory) == MPG123_OK;
    unsigned long header = 0;
    unsigned char* body = nullptr;
    size_t size = 0;
    // The first frame of a stream normally comes with MPG123_NEW_FORMAT, so that counts as success
    // too.
    const int next = opened ? mpg123_framebyframe_next(probe) : MPG123_ERR;
    const bool framed = (next == MPG123_OK || next == MPG123_NEW_FORMAT) &&
                        mpg123_framedata(probe, &header, &body, &size) == MPG123_OK && body;
    bool counts = false;
    if (framed) {
        // The tag follows the side information (and the checksum, when the header has one):
        // "Xing" or "Info", 32-bit flags, then the frame count when flag 1 is set.
        const bool mpeg1 = ((header >> 19) & 3) == 3;
        const bool mono = ((header >> 6) & 3) == 3;
        // The body starts after the four header bytes. For header 0xFFFB9064 (MPEG 1, no checksum,
        // not mono) the tag is at 0 + 32, its flags at 36 and the count at 40, so the body needs
        // at least 44 bytes. An MPEG 1 mono frame with a checksum has it at 2 + 17 = 19.
        const size_t at =
            (((header >> 16) & 1) == 0 ? 2 : 0) + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
        // Big-endian: the bytes 00 00 03 E8 give 1000.
        const auto word = [body](size_t offset) {
            return static_cast<uint32_t>(body[offset]) << 24 | body[offset + 1] << 16 |
                   body[offset + 2] << 8 | body[offset + 3];
        };
        // The size test comes first, because the comparisons and words after it read up to at +
        // 12.
        counts =
            at + 12 <= size &&
            (std::memcmp(body + at, "Xing", 4) == 0 || std::memcmp(body + at, "Info", 4) == 0) &&
            (word(at + 4) & 1) != 0 && word(at + 8) > 0;
    }
    if (opened) {
        mpg123_close(probe);
    }
    // body points into the probe's own storage, so the tag has to be judged before this.
    mpg123_delete(probe);
    return counts;
}

// Open lets through every rate mpg123 knows, so a 48000 Hz file gets this far and is refused with
// its rate in the message. The rate kept here is what Read compares later format changes with.
KResult Mp3Reader::CheckFormat(std::string& error) {
    int encoding = 0;
    if (mpg123_getformat(m_handle, &m_rate, &m_channels, &encoding) != MPG123_OK) {
        error = "not an mp3 file";
        return E_FAIL;
    }
    if (m_rate != kAudioSampleRate) {
        error = "sample rate " + std::to_string(m_rate) + " Hz, only 44100 Hz is played";
        return E_FAIL;
    }
    return S_OK;
}

// The setting lives in the handle, which Reopen keeps, so it holds across each later Restart.
void Mp3Reader::SetSeekPreroll(long frames) {
    mpg123_param(m_handle, MPG123_PREFRAMES, frames, 0.0);
}

void Mp3Reader::Scan() {
    const off_t estimate = mpg123_length(m_handle);
    if (mpg123_scan(m_handle) != MPG123_OK) {
        return;
    }
    // When the scan fails, this line is not reached and the length stays -1, with no index.
    m_scannedLength = mpg123_length(m_handle);
    off_t* offsets = nullptr;
    size_t fill = 0;
    if (mpg123_index(m_handle, &offsets, &m_indexStep, &fill) == MPG123_OK && offsets) {
        // Copied, because the offsets belong to the handle and Restart needs them after closing
        // the stream.
        m_index.assign(offsets, offsets + fill);
    }
    if (m_announced && m_scannedLength != estimate && !m_index.empty()) {
        // A file that decodes to another length than its info frame announces (cut short, or
        // damaged) loses its gapless trimming in the scan, and every sample would come the
        // encoder's delay late. A decoder opened afresh on the scan's index keeps the trimming at
        // the start and ends where the frames end.
        std::string error;
        // m_scanOnRestart stays false on this path, so Restart uses the index too and does not
        // repeat the scan that loses the trimming.
        if (Succeeded(Reopen(error))) {
            mpg123_set_index(m_handle, m_index.data(), m_indexStep, m_index.size());
        }
        return;
    }
    // The scan corrects a length the file's header gets wrong (one without gapless
    // information), and with it where the decoder trims the end: a decoder started afresh must
    // then scan again to give the same samples.
    m_scanOnRestart = m_scannedLength != estimate;
}

int64_t Mp3Reader::ScannedLength() const {
    return m_scannedLength;
}

// Closing ends the stream but keeps the handle with its parameters, formats and memory callbacks,
// so only the input has to be opened again.
KResult Mp3Reader::Reopen(std::string& error) {
    mpg123_close(m_handle);
    m_memory.position = 0;
    const bool opened = m_path.empty() ? mpg123_open_handle(m_handle, &m_memory) == MPG123_OK
                                       : mpg123_open(m_handle, m_path.c_str()) == MPG123_OK;
    if (!opened) {
        error = std::string("cannot open: ") + mpg123_strerror(m_handle);
        return E_FAIL;
    }
    // Asked for again at the first read, where the decoder has found its first frame.
    m_channels = 0;
    return S_OK;
}

KResult Mp3Reader::Restart(std::string& error) {
    if (Failed(Reopen(error))) {
        return E_FAIL;
    }
    if (m_scanOnRestart) {
        mpg123_scan(m_handle);
    } else if (!m_index.empty()) {
        mpg123_set_index(m_handle, m_index.data(), m_indexStep, m_index.size());
    }
    return S_OK;
}

// The sample reported can lie after the one the caller wants; Mp3SampleSource then restarts from
// an earlier frame.
KResult Mp3Reader::SeekFrame(int64_t frame, int64_t& sample, std::string& error) {
    if (mpg123_seek_frame(m_handle, static_cast<off_t>(frame), SEEK_SET) < 0) {
        error = std::string("seek failed: ") + mpg123_strerror(m_handle);
        return E_FAIL;
    }
    sample = mpg123_tell(m_handle);
    if (sample < 0) {
        error = std::string("seek failed: ") + mpg123_strerror(m_handle);
        return E_FAIL;
    }
    return S_OK;
}

int64_t Mp3Reader::SamplesPerFrame() const {
    const int samples = mpg123_spf(m_handle);
    // Callers divide by this, so it must stay positive; 1152 is the length of an MPEG 1 layer 3
    // frame.
    return samples > 0 ? samples : 1152;
}

// Samples are written out before the status is judged, so Done and Failed can both come with
// frames above zero. Ok can come with none, so callers loop on the status. The buffer out needs
// room for two floats per requested frame, mono included.
Mp3Reader::Status Mp3Reader::Read(float* out, int64_t maxFrames, int64_t& frames,
                                  std::string& error) {
    frames = 0;
    if (m_channels == 0) {
        int encoding = 0;
        long rate = 0;
        if (mpg123_getformat(m_handle, &rate, &m_channels, &encoding) != MPG123_OK) {
            error = std::string("decoding failed: ") + mpg123_strerror(m_handle);
            return Status::Failed;
        }
        if (rate != m_rate) {
            error = "sample rate changes inside the file";
            return Status::Failed;
        }
    }
    // For 8192 frames this asks for 16384 floats in stereo and 8192 in mono, which the loop below
    // doubles. A larger request is cut to the chunk, and the caller asks again.
    const size_t want = std::min(kChunkFloats / 2 * 2, static_cast<size_t>(maxFrames) * m_channels);
    size_t bytes = 0;
    const int result = mpg123_read(m_handle, m_chunk.data(), want * sizeof(float), &bytes);
    const size_t count = bytes / sizeof(float);
    if (m_channels == 2) {
        std::copy(m_chunk.begin(), m_chunk.begin() + count / 2 * 2, out);
        frames = static_cast<int64_t>(count / 2);
    } else {
        for (size_t i = 0; i < count; ++i) {
            out[2 * i] = m_chunk[i];
            out[2 * i + 1] = m_chunk[i];
        }
        frames = static_cast<int64_t>(count);
    }
    if (result == MPG123_DONE) {
        return Status::Done;
    }
    // The samples above were laid out with the old channel count; the new one applies from the
    // next call. A change between mono and stereo is therefore carried through, while a change of
    // rate ends the decode.
    if (result == MPG123_NEW_FORMAT) {
        long rate = 0;
        int encoding = 0;
        mpg123_getformat(m_handle, &rate, &m_channels, &encoding);
        if (rate != m_rate) {
            error = "sample rate changes inside the file";
            return Status::Failed;
        }
        return Status::Ok;
    }
    if (result != MPG123_OK) {
        error = std::string("decoding failed: ") + mpg123_strerror(m_handle);
        return Status::Failed;
    }
    return Status::Ok;
}

ssize_t Mp3Reader::ReadMemory(void* handle, void* out, size_t bytes) {
    Memory& memory = *static_cast<Memory*>(handle);
    // position never exceeds size, so the subtraction cannot wrap. At the end the count is 0,
    // which mpg123 takes as the end of the input.
    const size_t count = std::min(bytes, memory.size - memory.position);
    if (count > 0) {
        std::memcpy(out, memory.bytes + memory.position, count);
    }
    memory.position += count;
    return static_cast<ssize_t>(count);
}

off_t Mp3Reader::SeekMemory(void* handle, off_t offset, int whence) {
    Memory& memory = *static_cast<Memory*>(handle);
    const off_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<off_t>(memory.position)
                       : whence == SEEK_END ? static_cast<off_t>(memory.size)
                                            : -1;
    // Compared without adding first, so a huge offset cannot overflow. With 1000 bytes and
    // position 200, SEEK_CUR by -300 is refused since -300 < -200, and SEEK_END by 0 lands on
    // 1000, which is allowed. A refused seek leaves the position as it was.
    if (base < 0 || offset < -base || offset > static_cast<off_t>(memory.size) - base) {
        return -1;
    }
    memory.position = static_cast<size_t>(base + offset);
    return base + offset;
}

} // namespace Platform

#include "Platform/Audio/Mp3Decoder.h"

#include "Platform/Audio/AudioFormat.h"

#include <mpg123.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace Platform {

namespace {

struct HandleDeleter {
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};
using Mp3Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

bool LibraryReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = mpg123_init() == MPG123_OK; });
    return ready;
}

// A decoder that yields float samples at the file's own rate, never resampled, mono or stereo.
Mp3Handle MakeDecoder(std::string& error) {
    int result = MPG123_OK;
    Mp3Handle handle(mpg123_new(nullptr, &result));
    if (!handle) {
        error = std::string("mp3 decoder unavailable: ") + mpg123_plain_strerror(result);
        return nullptr;
    }
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    mpg123_format_none(handle.get());
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    return handle;
}

} // namespace

KResult Mp3Decoder::DecodeFile(const std::string& path, PcmBuffer& out, std::string& error) {
    std::error_code status;
    if (!std::filesystem::is_regular_file(path, status)) {
        error = "no such file";
        return E_FAIL;
    }
    if (!LibraryReady()) {
        error = "mp3 decoder could not be initialised";
        return E_FAIL;
    }
    Mp3Handle decoder = MakeDecoder(error);
    if (!decoder) {
        return E_FAIL;
    }
    mpg123_handle* mh = decoder.get();
    if (mpg123_open(mh, path.c_str()) != MPG123_OK) {
        error = std::string("cannot open: ") + mpg123_strerror(mh);
        return E_FAIL;
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK) {
        error = "not an mp3 file";
        return E_FAIL;
    }
    if (rate != kAudioSampleRate) {
        error = "sample rate " + std::to_string(rate) + " Hz, only 44100 Hz is played";
        return E_FAIL;
    }

    // Growing by doubling would hold up to twice the sound, and both old and new storage while it
    // moves: the scanned length (exact with gapless information) lets it be allocated once.
    std::vector<float> samples;
    if (mpg123_scan(mh) == MPG123_OK) {
        const off_t length = mpg123_length(mh);
        if (length > 0 && length <= kMaxFrames) {
            samples.reserve(static_cast<size_t>(length) * 2);
        }
    }
    std::vector<float> chunk(16384);
    for (;;) {
        size_t bytes = 0;
        const int result = mpg123_read(mh, chunk.data(), chunk.size() * sizeof(float), &bytes);
        const size_t count = bytes / sizeof(float);
        if (channels == 2) {
            samples.insert(samples.end(), chunk.begin(), chunk.begin() + count);
        } else {
            for (size_t i = 0; i < count; ++i) {
                samples.push_back(chunk[i]);
                samples.push_back(chunk[i]);
            }
        }
        if (static_cast<int64_t>(samples.size() / 2) > kMaxFrames) {
            error = "longer than an hour";
            return E_FAIL;
        }
        if (result == MPG123_DONE) {
            break;
        }
        if (result == MPG123_NEW_FORMAT) {
            long newRate = 0;
            int newChannels = 0;
            mpg123_getformat(mh, &newRate, &newChannels, &encoding);
            if (newRate != rate) {
                error = "sample rate changes inside the file";
                return E_FAIL;
            }
            channels = newChannels;
            continue;
        }
        if (result != MPG123_OK) {
            error = std::string("decoding failed: ") + mpg123_strerror(mh);
            return E_FAIL;
        }
    }
    if (samples.empty()) {
        error = "no audio in the file";
        return E_FAIL;
    }
    out = PcmBuffer(std::move(samples));
    return S_OK;
}

} // namespace Platform

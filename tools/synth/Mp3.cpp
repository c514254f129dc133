/*
 * Encodes float stereo to a constant-bit-rate MP3 in memory through LAME, decodes an MP3 file to
 * float stereo through mpg123, and puts a block of bytes on disk by way of a temporary file. The
 * three functions share no state; each returns false with a message in error when it fails, and
 * the codec handles are released by their deleters on every return. The encoder only fills a
 * vector, so storing it is a separate step.
 */
#include "tools/synth/Mp3.h"

#include <lame/lame.h>
#include <mpg123.h>

#include <cstdio>
#include <memory>

namespace Synth {

namespace {

struct LameDeleter {
    void operator()(lame_global_flags* f) const { lame_close(f); }
};
struct Mpg123Deleter {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};

} // namespace

bool encodeMp3(const float* left, const float* right, size_t n, int kbps,
               std::vector<unsigned char>& mp3, std::string& error) {
    std::unique_ptr<lame_global_flags, LameDeleter> lame(lame_init());
    if (!lame) {
        error = "cannot start the MP3 encoder";
        return false;
    }
    lame_set_in_samplerate(lame.get(), 44100);
    lame_set_out_samplerate(lame.get(), 44100);
    lame_set_num_channels(lame.get(), 2);
    lame_set_mode(lame.get(), JOINT_STEREO);
    lame_set_VBR(lame.get(), vbr_off);
    lame_set_brate(lame.get(), kbps);
    lame_set_quality(lame.get(), 3);
    // Even at a constant bit rate this makes LAME reserve the first frame for its info tag, which
    // the copy at the end of this function overwrites.
    lame_set_bWriteVbrTag(lame.get(), 1);
    if (lame_init_params(lame.get()) < 0) {
        error = "the MP3 encoder refused its settings";
        return false;
    }
    mp3.clear();
    const size_t chunk = 1152 * 16;
    // LAME's stated worst case is 1.25 bytes per sample plus 7200, so a chunk of 18432 samples
    // needs 23040 + 7200 = 30240 bytes.
    std::vector<unsigned char> buffer(chunk * 5 / 4 + 7200);
    for (size_t at = 0; at < n; at += chunk) {
        int count = static_cast<int>(std::min(chunk, n - at));
        int bytes = lame_encode_buffer_ieee_float(lame.get(), left + at, right + at, count,
                                                  buffer.data(), static_cast<int>(buffer.size()));
        if (bytes < 0) {
            error = "MP3 encoding failed";
            return false;
        }
        mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + bytes);
    }
    // LAME still holds samples from the calls above; without the flush the end of the audio would
    // be lost.
    int bytes = lame_encode_flush(lame.get(), buffer.data(), static_cast<int>(buffer.size()));
    if (bytes < 0) {
        error = "MP3 encoding failed at the end";
        return false;
    }
    mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + bytes);
    // LAME left an empty frame at the start for the tag; it can only be filled in now that the
    // padding is known.
    std::vector<unsigned char> tag(8192);
    size_t tagSize = lame_get_lametag_frame(lame.get(), tag.data(), tag.size());
    // A size larger than the tag buffer is LAME's way of telling how much room it needs, with
    // nothing written. The last test keeps the copy below inside mp3.
    if (tagSize == 0 || tagSize > tag.size() || tagSize > mp3.size()) {
        error = "the MP3 encoder gave no info tag";
        return false;
    }
    std::copy(tag.begin(), tag.begin() + static_cast<long>(tagSize), mp3.begin());
    return true;
}

bool decodeMp3(const std::string& path, DecodedAudio& audio, std::string& error) {
    int result = MPG123_OK;
    std::unique_ptr<mpg123_handle, Mpg123Deleter> h(mpg123_new(nullptr, &result));
    if (!h) {
        error = "cannot start the MP3 decoder";
        return false;
    }
    mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    // Clears mpg123's default formats so that only the float ones added below remain, since the
    // read loop takes the bytes as floats.
    mpg123_format_none(h.get());
    for (long rate : {8000l, 11025l, 12000l, 16000l, 22050l, 24000l, 32000l, 44100l, 48000l})
        mpg123_format(h.get(), rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open(h.get(), path.c_str()) != MPG123_OK) {
        error = "cannot open " + path;
        return false;
    }
    int channels = 0, encoding = 0;
    if (mpg123_getformat(h.get(), &audio.rate, &channels, &encoding) != MPG123_OK || channels < 1 ||
        channels > 2) {
        error = path + " is not a readable MP3 file";
        return false;
    }
    audio.left.clear();
    audio.right.clear();
    std::vector<float> buffer(1152 * 2 * 8);
    for (;;) {
        size_t done = 0;
        int r = mpg123_read(h.get(), reinterpret_cast<unsigned char*>(buffer.data()),
                            buffer.size() * sizeof(float), &done);
        // The samples are copied before r is examined, because a read can deliver data together
        // with MPG123_DONE.
        size_t frames = done / sizeof(float) / channels;
        for (size_t i = 0; i < frames; ++i) {
            audio.left.push_back(buffer[i * channels]);
            // With one channel both indices are i, which duplicates mono; with two they are 2i and
            // 2i + 1.
            audio.right.push_back(buffer[i * channels + channels - 1]);
        }
        if (r == MPG123_DONE)
            break;
        if (r == MPG123_NEW_FORMAT)
            continue;
        if (r != MPG123_OK) {
            error = path + ": " + mpg123_strerror(h.get());
            return false;
        }
    }
    if (audio.left.empty()) {
        error = path + " holds no audio";
        return false;
    }
    return true;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size,
                         std::string& error) {
    const std::string temporary = path + ".part";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        error = "cannot write " + temporary;
        return false;
    }
    bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose runs even after a short write, and its result counts because buffered bytes may fail
    // to reach the disk only then.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace Synth

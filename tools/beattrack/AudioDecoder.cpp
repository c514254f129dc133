/*
 * Turns a music file into mono floats, choosing the decoder by the file's first bytes and not by
 * its extension. decode asks sniff for the kind and runs one of two decoders, which fill the same
 * Audio and leave a bare reason on failure; decode makes that into the full message. sniff closes
 * its own handle, so the decoders start again from the path alone.
 */
#include "tools/beattrack/AudioDecoder.h"

#include "tools/synth/Mp3.h"

#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace BeatTrack {

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed open never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

// An MP3 starts with an ID3v2 tag or straight with a frame's sync word.
bool looksLikeMp3(const unsigned char* head, size_t n) {
    if (n >= 3 && std::memcmp(head, "ID3", 3) == 0)
        return true;
    // The sync is eleven set bits, so only the top three of the second byte count: FF FB passes,
    // as FB & E0 is E0.
    return n >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
}

// The containers libsndfile reads by their first four bytes: WAV (and its 64-bit form), AIFF,
// FLAC, Ogg. Anything else is not handed to it, since it would try it as MP3 on its own.
bool looksLikeSndfile(const unsigned char* head, size_t n) {
    static const char* const kMagic[] = {"RIFF", "RF64", "FORM", "fLaC", "OggS"};
    for (const char* magic : kMagic)
        if (n >= 4 && std::memcmp(head, magic, 4) == 0)
            return true;
    return false;
}

// A decoder's message without the path it may start with.
std::string reason(const std::string& path, const std::string& message) {
    // Keeps the path from appearing twice in the error: for a.wav, "a.wav is empty" becomes
    // "empty".
    if (message.compare(0, path.size(), path) != 0)
        return message;
    std::string rest = message.substr(path.size());
    while (!rest.empty() && (rest[0] == ':' || rest[0] == ' '))
        rest.erase(0, 1);
    return rest.compare(0, 3, "is ") == 0 ? rest.substr(3) : rest;
}

} // namespace

bool AudioDecoder::decode(const std::string& path, Audio& audio, std::string& error) {
    // Clears what an earlier call left. After a failure some samples may remain, so the return
    // value decides whether to use them.
    audio = Audio();
    std::string why;
    bool ok = false;
    switch (sniff(path, why)) {
        case Kind::Unreadable:
            break;
        case Kind::Mp3:
            ok = decodeMp3(path, audio, why);
            break;
        case Kind::Sndfile:
            ok = decodeSndfile(path, audio, why);
            break;
        case Kind::Unknown:
            why = "not an MP3, WAV, FLAC or OGG file";
            break;
    }
    if (!ok)
        error = "cannot read " + path + ": " + reason(path, why);
    return ok;
}

AudioDecoder::Kind AudioDecoder::sniff(const std::string& path, std::string& error) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        error = std::strerror(errno);
        return Kind::Unreadable;
    }
    unsigned char head[4] = {};
    const size_t n = std::fread(head, 1, sizeof head, f.get());
    if (n == 0) {
        error = "the file is empty";
        return Kind::Unreadable;
    }
    // The tests get n as well, so a file shorter than four bytes is not matched on the zeros that
    // pad head.
    return looksLikeMp3(head, n)       ? Kind::Mp3
           : looksLikeSndfile(head, n) ? Kind::Sndfile
                                       : Kind::Unknown;
}

bool AudioDecoder::decodeMp3(const std::string& path, Audio& audio, std::string& error) {
    Synth::DecodedAudio stereo;
    if (!Synth::decodeMp3(path, stereo, error))
        return false;
    audio.rate = stereo.rate;
    audio.mono.resize(stereo.left.size());
    // right is read up to left's length, so both channels must be equally long.
    for (size_t i = 0; i < audio.mono.size(); ++i)
        audio.mono[i] = 0.5f * (stereo.left[i] + stereo.right[i]);
    return true;
}

bool AudioDecoder::decodeSndfile(const std::string& path, Audio& audio, std::string& error) {
    SF_INFO info = {};
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        // A failed open gives no handle, so the library's last error is asked for with null.
        error = std::string("a damaged or unsupported file (") + sf_strerror(nullptr) + ")";
        return false;
    }
    // At least one channel is needed for the division by channels below.
    if (info.channels < 1 || info.samplerate < 8000 || info.samplerate > 384000) {
        error = "an unusable format (" + std::to_string(info.channels) + " channels at " +
                std::to_string(info.samplerate) + " Hz)";
        return false;
    }
    audio.rate = info.samplerate;
    const size_t channels = static_cast<size_t>(info.channels);
    // The 4096 counts frames, not samples, so a stereo block holds 8192 floats.
    std::vector<float> block(4096 * channels);
    for (;;) {
        const sf_count_t frames = sf_readf_float(file.get(), block.data(), 4096);
        if (frames <= 0)
            break;
        for (sf_count_t i = 0; i < frames; ++i) {
            float sum = 0.0f;
            // Channels are interleaved: in stereo, frame 2 is block[4] and block[5].
            for (size_t c = 0; c < channels; ++c)
                sum += block[static_cast<size_t>(i) * channels + c];
            audio.mono.push_back(sum / static_cast<float>(channels));
        }
    }
    // The loop stops alike at the end of the file and on a failure; sf_error tells them apart.
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
        error = sf_strerror(file.get());
        return false;
    }
    if (audio.mono.empty()) {
        error = "no audio in it";
        return false;
    }
    return true;
}

} // namespace BeatTrack

#pragma once
// Opens mp3 files as sound. Gapless information (the encoder's delay and padding) is honoured, so
// frame 0 is the first real sample of the music and a seek by frame index lands exactly on that
// sample. Only 44100 Hz files are accepted: the output runs at that rate and a resampled
// soundtrack would no longer line up with times written against the original.
#include "Generic/ResultCodes.h"
#include "Platform/Audio/PcmBuffer.h"

#include <string>

namespace Platform {

class Mp3Decoder {
public:
    // Longest sound accepted, so that a damaged length cannot exhaust memory (about 1.3 GB
    // decoded).
    static constexpr int64_t kMaxFrames = int64_t{60} * 60 * 44100;
    // Largest file OpenFile holds in memory; an hour at the highest bit rate is about a quarter of
    // it.
    static constexpr int64_t kMaxFileBytes = int64_t{512} << 20;

    // A file that decodes to another length than it announces: cut short, or damaged where the
    // decoder loses frames or stops.
    struct Damage {
        int64_t decodedFrames = -1; // -1: the file is sound
        int64_t announcedFrames = -1;
        std::string reason; // why decoding stopped before the end; empty when it ran to the end
    };

    // Both: S_OK with the sound in out, or E_FAIL with a one-line reason in error (out unchanged).
    // A damaged file still opens: the sound keeps the announced length, silent after what
    // decodes, and damage (when given) says so. Decoding that fails after the start is taken as
    // the end of what decodes; the length is then the file's own guess when it announces none.
    // DecodeFile decodes the whole file into memory.
    static KResult DecodeFile(const std::string& path, PcmBuffer& out, std::string& error,
                              Damage* damage = nullptr);
    // OpenFile keeps the file's bytes in memory (a later change to the file changes nothing) and
    // decodes on demand, giving exactly the samples DecodeFile gives. It decodes the file once
    // to check it and to count its frames, but keeps none of that.
    static KResult OpenFile(const std::string& path, PcmBuffer& out, std::string& error,
                            Damage* damage = nullptr);
};

} // namespace Platform

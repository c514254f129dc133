#pragma once
// Decodes a whole mp3 file into memory up front. Gapless information (the encoder's delay and
// padding) is honoured, so frame 0 is the first real sample of the music and a seek by frame index
// lands exactly on that sample. Only 44100 Hz files are accepted: the output runs at that rate and
// a resampled soundtrack would no longer line up with times written against the original.
#include "Generic/ResultCodes.h"
#include "Platform/Audio/PcmBuffer.h"

#include <string>

namespace Platform {

class Mp3Decoder {
public:
    // Longest sound accepted, so that a damaged length cannot exhaust memory (about 1.3 GB).
    static constexpr int64_t kMaxFrames = int64_t{60} * 60 * 44100;

    // S_OK with the sound in out, or E_FAIL with a one-line reason in error (out unchanged).
    static KResult DecodeFile(const std::string& path, PcmBuffer& out, std::string& error);
};

} // namespace Platform

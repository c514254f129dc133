#pragma once
// Writes sound as a 16-bit PCM WAV file at 44100 Hz stereo, the form a capture keeps beside its
// frames so that any video tool can put picture and soundtrack together.
#include "Generic/ResultCodes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Platform {

class WavWriter {
public:
    // interleaved holds 2 × frames floats in -1 .. 1 (clipped beyond). E_FAIL with the reason in
    // error when the file cannot be written or would pass the format's 4 GiB limit.
    static KResult Write(const std::string& path, const float* interleaved, int64_t frames,
                         std::string& error);

    // Fills out with count frames (2 × count floats, zeroed beforehand) starting at frame first
    // of the range being written.
    using FrameSource = std::function<void(int64_t first, int64_t count, float* out)>;
    // The same file written block by block from source, so that a long sound needs no copy of
    // itself in memory. A file that cannot be finished is removed.
    static KResult WriteFrom(const std::string& path, int64_t frames, const FrameSource& source,
                             std::string& error);
};

} // namespace Platform

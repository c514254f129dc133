#pragma once
// Where a PcmBuffer's samples come from: decoded sound held whole in memory, or decoded on demand.
// A source never changes what it gives once made, and its reads may come from the audio device's
// thread and the main thread at once.
#include <cstdint>

namespace Platform {

class SampleSource {
public:
    virtual ~SampleSource() = default;

    virtual int64_t Frames() const = 0;
    // Frames [first, first + count), all inside [0, Frames()), as interleaved stereo into out.
    virtual void Read(int64_t first, int64_t count, float* out) const = 0;
};

} // namespace Platform

#pragma once
// Decoded sound read by frame index. Reads outside the sound give silence, so that a window around
// the start or the end of the music needs no special case, and a silent stream of any length costs
// no memory. Copies share the same samples; reads are safe from several threads at once.
#include "Platform/Audio/SampleSource.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Platform {

class PcmBuffer {
public:
    PcmBuffer() = default;
    // Interleaved stereo samples at 44100 Hz; an odd trailing sample is dropped.
    explicit PcmBuffer(std::vector<float> interleavedStereo);
    // Samples from elsewhere (for example decoded on demand); null is silence of no length.
    explicit PcmBuffer(std::shared_ptr<const SampleSource> source);
    static PcmBuffer Silence(int64_t frames);
    // The same samples at another length: cut there, or silent past their end.
    PcmBuffer WithLength(int64_t frames) const;

    int64_t Frames() const { return m_frames; }
    bool IsSilent() const { return !m_source; }

    // Frames [first, first + count) as interleaved stereo into out (2 × count floats).
    void CopyFrames(int64_t first, int64_t count, float* out) const;
    // The same frames mixed to mono, (left + right) / 2, into out (count floats).
    void MixMono(int64_t first, int64_t count, float* out) const;

private:
    // The frames read from the source: the length, or the source's own when it is shorter.
    int64_t Readable() const;

    std::shared_ptr<const SampleSource> m_source;
    int64_t m_frames = 0;
};

} // namespace Platform

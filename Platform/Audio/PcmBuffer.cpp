/*
 * Turns sample requests at arbitrary positions into reads a SampleSource can serve. Clip finds
 * which part of a request the source covers; CopyFrames and MixMono fetch that part through Read
 * and fill the rest with zeros. The length kept in the buffer is separate from the source's own,
 * and Readable takes the smaller of the two.
 */
#include "Platform/Audio/PcmBuffer.h"

#include <algorithm>

namespace Platform {

namespace {

class MemorySamples final : public SampleSource {
public:
    explicit MemorySamples(std::vector<float> samples) : m_samples(std::move(samples)) {}

    int64_t Frames() const override { return static_cast<int64_t>(m_samples.size() / 2); }
    void Read(int64_t first, int64_t count, float* out) const override {
        // Works unchecked: the caller must have clipped the range already, as CopyFrames and
        // MixMono do.
        std::copy(m_samples.begin() + first * 2, m_samples.begin() + (first + count) * 2, out);
    }

private:
    std::vector<float> m_samples;
};

// The part of [first, first + count) that lies inside [0, frames), as offsets into the request.
struct Overlap {
    int64_t begin;
    int64_t end;
};
// With first = -3, count = 10 and frames = 5 this gives begin 3 and end 8, so source frames 0 to 4
// land at offsets 3 to 7. A request wholly outside gives begin == end.
Overlap Clip(int64_t first, int64_t count, int64_t frames) {
    const int64_t begin = std::clamp<int64_t>(-first, 0, count);
    const int64_t end = std::clamp<int64_t>(frames - first, begin, count);
    return {begin, end};
}

} // namespace

PcmBuffer::PcmBuffer(std::vector<float> interleavedStereo) {
    interleavedStereo.resize(interleavedStereo.size() / 2 * 2);
    if (!interleavedStereo.empty()) {
        m_source = std::make_shared<MemorySamples>(std::move(interleavedStereo));
        m_frames = m_source->Frames();
    }
}

PcmBuffer::PcmBuffer(std::shared_ptr<const SampleSource> source) {
    if (source && source->Frames() > 0) {
        // The length is taken before the move, which leaves the parameter null.
        m_frames = source->Frames();
        m_source = std::move(source);
    }
}

PcmBuffer PcmBuffer::Silence(int64_t frames) {
    PcmBuffer silence;
    silence.m_frames = std::max<int64_t>(frames, 0);
    return silence;
}

PcmBuffer PcmBuffer::WithLength(int64_t frames) const {
    PcmBuffer copy = *this;
    copy.m_frames = std::max<int64_t>(frames, 0);
    return copy;
}

int64_t PcmBuffer::Readable() const {
    // WithLength may have set a length beyond the source, so the smaller count keeps Read within
    // its range.
    return m_source ? std::min(m_frames, m_source->Frames()) : 0;
}

void PcmBuffer::CopyFrames(int64_t first, int64_t count, float* out) const {
    if (count <= 0) {
        return;
    }
    const Overlap part = Clip(first, count, Readable());
    std::fill(out, out + part.begin * 2, 0.0f);
    if (part.end > part.begin) {
        m_source->Read(first + part.begin, part.end - part.begin, out + part.begin * 2);
    }
    std::fill(out + part.end * 2, out + count * 2, 0.0f);
}

void PcmBuffer::MixMono(int64_t first, int64_t count, float* out) const {
    if (count <= 0) {
        return;
    }
    const Overlap part = Clip(first, count, Readable());
    std::fill(out, out + part.begin, 0.0f);
    // Read through a small buffer so that a source decoding on demand need not hold a copy.
    constexpr int64_t kStep = 512;
    float stereo[kStep * 2];
    for (int64_t i = part.begin; i < part.end; i += kStep) {
        const int64_t n = std::min(kStep, part.end - i);
        m_source->Read(first + i, n, stereo);
        for (int64_t k = 0; k < n; ++k) {
            out[i + k] = 0.5f * (stereo[2 * k] + stereo[2 * k + 1]);
        }
    }
    std::fill(out + part.end, out + count, 0.0f);
}

} // namespace Platform

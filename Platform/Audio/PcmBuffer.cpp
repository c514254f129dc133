#include "Platform/Audio/PcmBuffer.h"

#include <algorithm>

namespace Platform {

PcmBuffer::PcmBuffer(std::vector<float> interleavedStereo)
    : m_samples(std::move(interleavedStereo)),
      m_frames(static_cast<int64_t>(m_samples.size() / 2)) {
    m_samples.resize(static_cast<size_t>(m_frames) * 2);
}

PcmBuffer PcmBuffer::Silence(int64_t frames) {
    PcmBuffer silence;
    silence.m_frames = std::max<int64_t>(frames, 0);
    return silence;
}

namespace {
// The part of [first, first + count) that lies inside [0, frames), as offsets into the request.
struct Overlap {
    int64_t begin;
    int64_t end;
};
Overlap Clip(int64_t first, int64_t count, int64_t frames) {
    const int64_t begin = std::clamp<int64_t>(-first, 0, count);
    const int64_t end = std::clamp<int64_t>(frames - first, begin, count);
    return {begin, end};
}
} // namespace

void PcmBuffer::CopyFrames(int64_t first, int64_t count, float* out) const {
    if (count <= 0) {
        return;
    }
    std::fill(out, out + count * 2, 0.0f);
    if (IsSilent()) {
        return;
    }
    const Overlap part = Clip(first, count, m_frames);
    std::copy(m_samples.begin() + (first + part.begin) * 2,
              m_samples.begin() + (first + part.end) * 2, out + part.begin * 2);
}

void PcmBuffer::MixMono(int64_t first, int64_t count, float* out) const {
    if (count <= 0) {
        return;
    }
    std::fill(out, out + count, 0.0f);
    if (IsSilent()) {
        return;
    }
    const Overlap part = Clip(first, count, m_frames);
    const float* frame = m_samples.data() + (first + part.begin) * 2;
    for (int64_t i = part.begin; i < part.end; ++i, frame += 2) {
        out[i] = 0.5f * (frame[0] + frame[1]);
    }
}

} // namespace Platform

/*
 * Renders every stride-th frame of a range and hands each one over a frame late, so that a
 * read-back runs while the next frame renders. Take queues the following frame before it collects
 * the one asked for, and index % 2 keeps the two reads apart. Calls must therefore go 0, 1, 2 and
 * on, without gaps or repeats.
 */
#include "Offline/CKRenderedFrames.h"

#include "Platform/GL/Device.h"

// The count rounds up: 10 frames from first 1 by stride 3 give (10 - 1 + 3 - 1) / 3 = 3, frames 1,
// 4 and 7.
CKRenderedFrames::CKRenderedFrames(sOfflineDemo& offline, const sCaptureRange& range,
                                   std::int64_t first, std::int64_t stride)
    : m_offline(offline), m_range(range), m_first(first), m_stride(stride),
      m_count(first < range.frames ? (range.frames - first + stride - 1) / stride : 0) {}

bool CKRenderedFrames::Take(std::int64_t index, Platform::Image& frame, std::string& error) {
    if (index == 0 && !Render(0, error)) {
        return false;
    }
    if (index + 1 < m_count && !Render(index + 1, error)) {
        return false;
    }
    if (Failed(m_offline.window.device->TakeBackBufferRead(static_cast<std::uint32_t>(index % 2),
                                                           frame))) {
        error = "cannot read frame " + std::to_string(m_first + index * m_stride);
        return false;
    }
    return true;
}

bool CKRenderedFrames::Render(std::int64_t index, std::string& error) {
    const double t = m_range.FrameTime(m_first + index * m_stride);
    // The frame clock steps as a capture of every frame would step it: the picture of a moment
    // does not depend on how the run reached it.
    m_offline.RenderFrameAt(t, index == 0 ? 0.0 : 1000.0 / m_range.fps);
    if (Failed(
            m_offline.window.device->QueueBackBufferRead(static_cast<std::uint32_t>(index % 2)))) {
        error = "cannot read the frame at " + std::to_string(t) + " s";
        return false;
    }
    return true;
}

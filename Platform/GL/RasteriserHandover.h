#pragma once
// Handing drawn geometry to a software rasteriser in parts while a target is drawn. Internal to
// the platform layer.
//
// llvmpipe bins every draw on the thread that submits it and rasterises a target's work only
// when it is flushed: at a change of target, or when a pass samples the target. A frame that
// draws much geometry into one target is then binned from start to end while the rasteriser's
// threads wait, and rasterised while the submitting thread waits. Flushed in parts, the first
// parts are rasterised while the rest is binned.
//
// llvmpipe makes one more scene whenever all of its scenes are busy, and a scene keeps what was
// binned into it until it is used again, so every part in flight can keep memory for good. At
// most kMostPartsInFlight parts are: before handing over another, the oldest one is waited for.
// A rasteriser that falls that far behind is the frame's bottleneck anyway.
#include "Platform/GL/GLApi.h"
#include <cstddef>
#include <cstdint>
#include <deque>

namespace Platform {

class RasteriserHandover {
public:
    // Measured on llvmpipe through the production: handing over each time some 50 000 vertices or
    // indices have been drawn into the target, and only ahead of a draw of 3 000 or more, shortens
    // the frames that draw much geometry and leaves those that draw little as they were. Smaller
    // parts add rasteriser passes that cost more than they overlap.
    static constexpr std::uint64_t kHandOverAfterElements = 50000;
    static constexpr std::uint32_t kLargeDrawElements = 3000;
    static constexpr std::size_t kMostPartsInFlight = 3;

    RasteriserHandover() = default;
    RasteriserHandover(const RasteriserHandover&) = delete;
    RasteriserHandover& operator=(const RasteriserHandover&) = delete;
    // The fences belong to the context: Release must have run while it was current.
    ~RasteriserHandover() = default;

    void SetEnabled(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }

    // Around each draw, with the vertices or indices it draws.
    void BeforeDraw(std::uint32_t elements);
    void AfterDraw(std::uint32_t elements) { m_elementsSinceHandover += elements; }
    // The device bound another target (or presented): that ended the previous target's part.
    void TargetChanged(GLuint framebuffer);
    void FramePresented() { m_elementsSinceHandover = 0; }
    // Deletes the fences; the context must be current.
    void Release();

    std::uint64_t GetHandovers() const { return m_handovers; }
    std::size_t GetPartsInFlight() const { return m_partsInFlight.size(); }
    void ResetHandovers() { m_handovers = 0; }

private:
    void WaitForOldestPart();

    bool m_enabled = false;
    std::uint64_t m_elementsSinceHandover = 0;
    GLuint m_framebuffer = 0;
    std::uint64_t m_handovers = 0;
    std::deque<GLsync> m_partsInFlight;
};

} // namespace Platform

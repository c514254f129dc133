#include "Platform/GL/RasteriserHandover.h"

namespace Platform {

namespace {
// A part is a fraction of a frame; one that is not done in a second never will be, and the device
// carries on rather than hang.
constexpr GLuint64 kPartWaitNanoseconds = 1000000000ull;
} // namespace

void RasteriserHandover::BeforeDraw(std::uint32_t elements) {
    if (!m_enabled || elements < kLargeDrawElements ||
        m_elementsSinceHandover < kHandOverAfterElements) {
        return;
    }
    if (m_partsInFlight.size() >= kMostPartsInFlight) {
        WaitForOldestPart();
    }
    // The fence marks the end of the part, and the flush hands it over (llvmpipe flushes as it
    // makes the fence; then the flush finds nothing left to do).
    const GLsync part = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    if (part != nullptr) {
        m_partsInFlight.push_back(part);
    }
    m_elementsSinceHandover = 0;
    ++m_handovers;
}

void RasteriserHandover::TargetChanged(GLuint framebuffer) {
    if (framebuffer != m_framebuffer) {
        m_framebuffer = framebuffer;
        m_elementsSinceHandover = 0;
    }
}

void RasteriserHandover::WaitForOldestPart() {
    GLsync oldest = m_partsInFlight.front();
    m_partsInFlight.pop_front();
    glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, kPartWaitNanoseconds);
    glDeleteSync(oldest);
}

void RasteriserHandover::Release() {
    for (GLsync part : m_partsInFlight) {
        glDeleteSync(part);
    }
    m_partsInFlight.clear();
    m_framebuffer = 0;
    m_elementsSinceHandover = 0;
}

} // namespace Platform

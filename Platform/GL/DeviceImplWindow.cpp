// The back buffer drawn straight into the window. When the window's drawable has the back buffer's
// size, a frame's draws into the back buffer go to the window's own framebuffer and Present only
// swaps: on the software rasteriser the copy it saves touches every pixel of every frame.
//
// The window's rows run from the bottom where every other target's run from the top. Clip space
// is turned upside down for the window (glClipControl), and viewport and scissor rows are counted
// from the other end, so that the rasteriser sees the very same pixels, windings and edge rules
// as on a framebuffer object and the picture does not change.
//
// What the window cannot be, the back buffer's own renderbuffer still is. A frame that draws into
// the back buffer with depth or stencil tests, beside other targets, or blending with an alpha
// the window does not keep, or that reads or copies the back buffer, gets the window's pixels
// copied into the renderbuffer and goes on there, and so do the frames after it until the next
// reset: they would most likely need the same again, and a copy out and one back each frame would
// cost more than the one copy at Present. (A window without alpha gives the frame it leaves opaque
// alpha for what was drawn before it left; what the window shows is the same.) A clear of the depth
// surface while the window is bound waits until that surface is next attached (DeferDepthClear).
#include "Platform/GL/GLApi.h"

#include "Platform/GL/DeviceImpl.h"
#include "Platform/GL/FormatTable.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/Surface.h"

namespace Platform {

void DeviceImpl::LearnWhatTheWindowHolds() {
    m_windowCanHoldBackBuffer = false;
    m_windowKeepsAlpha = false;
    // Without clip control (the WebGL 2 profile) the back buffer stays in its renderbuffer and
    // Present flips it into the window.
    if (!m_context->HasWindow() || !m_profile.ClipControl()) {
        return;
    }
#ifndef __EMSCRIPTEN__
    m_gl.BindDrawFramebuffer(0);
    GLint drawn = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER, &drawn);
    m_windowBuffer = static_cast<GLenum>(drawn);
    const GLenum attachment = m_windowBuffer == GL_FRONT ? GL_FRONT_LEFT : GL_BACK_LEFT;
    auto bitsOf = [attachment](GLenum channel) {
        GLint bits = 0;
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, channel, &bits);
        return bits;
    };
    // The back buffer keeps eight bits a channel. A window without alpha (the usual kind: with
    // alpha a compositor could show the desktop through it) can still hold a frame whose alpha
    // nothing reads.
    m_windowCanHoldBackBuffer = bitsOf(GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE) == 8 &&
                                bitsOf(GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE) == 8 &&
                                bitsOf(GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE) == 8;
    m_windowKeepsAlpha = bitsOf(GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE) == 8;
    m_targetsDirty = true;
#endif
}

bool DeviceImpl::BackBufferSuitsWindow() const {
    if (!m_windowCanHoldBackBuffer || !m_backBuffer || !m_backBuffer->IsValid()) {
        return false;
    }
    const SurfaceDesc& desc = m_backBuffer->m_desc;
    const FormatInfo* format = FindFormat(desc.format);
    return desc.multiSampleType == MultisampleType::None && format != nullptr &&
           format->internalFormat == GL_RGBA8;
}

void DeviceImpl::ChooseBackBufferHome() {
    m_backBufferInWindow = false;
    if (m_backBufferStaysOut) {
        return;
    }
    const SurfaceDesc& desc = m_backBuffer->m_desc;
    int width = 0;
    int height = 0;
    m_context->GetDrawableSize(width, height);
    m_backBufferInWindow = static_cast<std::uint32_t>(width) == desc.width &&
                           static_cast<std::uint32_t>(height) == desc.height;
    m_targetsDirty = true;
}

void DeviceImpl::MoveBackBufferOutOfWindow() {
    if (!m_backBufferInWindow) {
        return;
    }
    m_backBufferInWindow = false;
    m_backBufferStaysOut = true;
    FramebufferKey key;
    key.color[0] = AttachmentOf(m_backBuffer.get());
    const GLuint framebuffer = GetFramebuffer(key);
    const GLint width = static_cast<GLint>(m_backBuffer->m_desc.width);
    const GLint height = static_cast<GLint>(m_backBuffer->m_desc.height);
    m_gl.BindReadFramebuffer(0);
    // What the frame drew, whichever buffer the window reads by default.
    glReadBuffer(m_windowBuffer);
    m_gl.BindDrawFramebuffer(framebuffer);
    m_gl.Enable(GLState::CapScissorTest, false);
    glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    ++m_backBufferCopies;
    m_targetsDirty = true;
    m_rasterDirty = true;
}

bool DeviceImpl::WindowCanTakeTargets() const {
    for (std::uint32_t i = 1; i < MaxRenderTargets; ++i) {
        if (m_targets[i]) {
            return false;
        }
    }
    return true;
}

void DeviceImpl::BindWindowAsTarget() {
    if (m_targetCount != 1) {
        m_keyDirty = true;
    }
    m_targetCount = 1;
    m_depthAttached = false;
    const Surface* depth = m_depthStencil.get();
    m_depthBesideWindow = depth != nullptr && depth->IsValid() &&
                          depth->m_desc.multiSampleType == MultisampleType::None;
    m_gl.BindDrawFramebuffer(0);
    m_handover.TargetChanged(0);
#ifndef __EMSCRIPTEN__
    m_gl.ClipOrigin(GL_UPPER_LEFT);
#endif
    m_windowBound = true;
    m_targetWidth = m_backBuffer->m_desc.width;
    m_targetHeight = m_backBuffer->m_desc.height;
    m_targetsDirty = false;
    m_rasterDirty = true;
}

int DeviceImpl::GLRowOf(std::int64_t top, std::int64_t height) const {
    if (!m_windowBound) {
        return static_cast<int>(top);
    }
    return static_cast<int>(static_cast<std::int64_t>(m_targetHeight) - top - height);
}

bool DeviceImpl::DrawNeedsWhatTheWindowLacks() const {
    using namespace RenderState;
    if (!m_windowBound) {
        return false;
    }
    const auto& rs = m_renderStates;
    if (m_depthBesideWindow && (rs[ZEnable] != 0 || rs[StencilEnable] != 0)) {
        return true;
    }
    if (m_windowKeepsAlpha || rs[AlphaBlendEnable] == 0) {
        return false;
    }
    auto readsDestAlpha = [](std::uint32_t factor) {
        return factor == Blend::DestAlpha || factor == Blend::InvDestAlpha ||
               factor == Blend::SrcAlphaSat;
    };
    return readsDestAlpha(rs[SrcBlend]) || readsDestAlpha(rs[DestBlend]) ||
           (rs[SeparateAlphaBlendEnable] != 0 &&
            (readsDestAlpha(rs[SrcBlendAlpha]) || readsDestAlpha(rs[DestBlendAlpha])));
}

void DeviceImpl::DeferDepthClear(const DeferredDepthClear& clear) {
    // A clear on its own would be one more scene for the rasteriser at the start of the frame.
    // llvmpipe keeps a scene's binned data until it reuses that scene, and takes the first idle
    // one: with one more busy, the frame's large scene lands now and then in another, which then
    // keeps a frame's worth of memory (some 14 MB each at 1280x720). Deferred, the clear opens
    // the scene of the target drawn next with this depth, as it did when the back buffer and its
    // depth were one framebuffer.
    if (m_deferredDepthClearCount == m_deferredDepthClears.size()) {
        RunDeferredDepthClears();
    }
    m_deferredDepthClears[m_deferredDepthClearCount++] = clear;
}

GLenum DeviceImpl::DepthAttachmentPoint(const Surface& depth) {
    return FindFormat(depth.m_desc.format)->stencil ? GL_DEPTH_STENCIL_ATTACHMENT
                                                    : GL_DEPTH_ATTACHMENT;
}

void DeviceImpl::ClearDepthArea(const DepthClear& clear) {
    m_gl.Enable(GLState::CapScissorTest, true);
    m_gl.Scissor(clear.area.left, clear.area.top, clear.area.right - clear.area.left,
                 clear.area.bottom - clear.area.top);
    m_gl.DepthMask(true);
    m_gl.StencilMask(0xFFFFFFFFu);
    const GLint value = static_cast<GLint>(clear.stencilValue);
    if (clear.depth && clear.stencil) {
        glClearBufferfi(GL_DEPTH_STENCIL, 0, clear.z, value);
    } else if (clear.depth) {
        glClearBufferfv(GL_DEPTH, 0, &clear.z);
    } else if (clear.stencil) {
        glClearBufferiv(GL_STENCIL, 0, &value);
    }
}

void DeviceImpl::ApplyDeferredDepthClears(const Surface* depth) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_deferredDepthClearCount; ++i) {
        DeferredDepthClear& deferred = m_deferredDepthClears[i];
        const std::shared_ptr<Surface> surface = deferred.surface.lock();
        if (surface.get() == depth) {
            ClearDepthArea(deferred.clear);
        } else if (surface) {
            m_deferredDepthClears[kept++] = deferred;
        }
    }
    for (std::size_t i = kept; i < m_deferredDepthClearCount; ++i) {
        m_deferredDepthClears[i] = DeferredDepthClear{};
    }
    m_deferredDepthClearCount = kept;
    m_gl.Enable(GLState::CapScissorTest, false);
    m_rasterDirty = true;
}

void DeviceImpl::RunDeferredDepthClears() {
    for (std::size_t i = 0; i < m_deferredDepthClearCount; ++i) {
        const DeferredDepthClear& deferred = m_deferredDepthClears[i];
        const std::shared_ptr<Surface> surface = deferred.surface.lock();
        if (!surface || !surface->IsValid()) {
            continue;
        }
        FramebufferKey key;
        key.depth = AttachmentOf(surface.get());
        key.depthPoint = DepthAttachmentPoint(*surface);
        m_gl.BindDrawFramebuffer(GetFramebuffer(key));
        ClearDepthArea(deferred.clear);
    }
    m_deferredDepthClears.fill(DeferredDepthClear{});
    m_deferredDepthClearCount = 0;
    m_gl.Enable(GLState::CapScissorTest, false);
    m_targetsDirty = true;
    m_rasterDirty = true;
}

} // namespace Platform

// Handing draws to the GL. The desktop profile gives them as they come. The WebGL 2 profile has
// no base-vertex draws, no polygon modes and no blending or colour masks per target, and makes
// up for each here, with the same pixels:
// - a base vertex moves the start of the attribute pointers by that many vertices and leaves the
//   indices as they are; only one that reaches before the stream's start has them rewritten;
// - a wireframe is drawn as the edges of its triangles, as lines in the order in which the
//   desktop's rasteriser outlines a triangle (third corner to first, first to second, second to
//   third), so that every corner's pixel is drawn once and the same pixels are covered;
// - a blended draw that also writes the normal and position targets, which are never blended,
//   goes in two passes: the colour target blended, then the other targets unblended, tested
//   less-or-equal against the depth the first pass wrote and writing none. What each pixel keeps
//   is what one pass keeps there: the values of its nearest fragment.
#include "Platform/GL/DeviceImpl.h"

namespace Platform {

void DeviceImpl::Issue(const DrawCall& call) {
    if (!m_splitTargets) {
        IssueOnce(call);
        return;
    }
    SelectDrawBuffers(1u);
    IssueOnce(call);
    m_gl.Blend(0, false);
    m_gl.ColorMask(0, m_gbufferColorMask);
    m_gl.DepthFunc(GL_LEQUAL);
    m_gl.DepthMask(false);
    m_gl.StencilMask(0);
    SelectDrawBuffers(m_gbufferTargets & ~1u);
    IssueOnce(call);
    // The next draw sets its own raster state and draw buffers again.
    m_rasterDirty = true;
    m_gbufferMask = 0xFFFFFFFFu;
}

void DeviceImpl::IssueOnce(const DrawCall& call) {
    if (!m_profile.Desktop()) {
        IssueAsWebGl2(call);
        return;
    }
#ifndef __EMSCRIPTEN__
    SetAttributes(call.vertexBuffer, call.vertexOffset, call.stride);
    if (call.indexBuffer == 0) {
        glDrawArrays(call.mode, static_cast<GLint>(call.first), static_cast<GLsizei>(call.count));
        return;
    }
    m_gl.BindElementBuffer(call.indexBuffer);
    glDrawElementsBaseVertex(
        call.mode, static_cast<GLsizei>(call.count),
        call.indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(call.indexOffset)),
        call.baseVertex);
#endif
}

void DeviceImpl::IssueAsWebGl2(const DrawCall& call) {
    const bool triangles =
        call.mode == GL_TRIANGLES || call.mode == GL_TRIANGLE_STRIP || call.mode == GL_TRIANGLE_FAN;
    const std::uint32_t fill = m_renderStates[RenderState::FillMode];
    if (triangles && fill == Fill::Wireframe) {
        IssueEdges(call);
        return;
    }
    if (triangles && fill == Fill::Point) {
        m_profile.NoteMissing(MissingFeature::PointFill);
    }
    if (call.indexBuffer == 0) {
        SetAttributes(call.vertexBuffer, call.vertexOffset, call.stride);
        glDrawArrays(call.mode, static_cast<GLint>(call.first), static_cast<GLsizei>(call.count));
        return;
    }
    const std::int64_t rebased = static_cast<std::int64_t>(call.vertexOffset) +
                                 static_cast<std::int64_t>(call.baseVertex) * call.stride;
    if (rebased >= 0 && rebased <= 0xFFFFFFFFll) {
        SetAttributes(call.vertexBuffer, static_cast<std::uint32_t>(rebased), call.stride);
        m_gl.BindElementBuffer(call.indexBuffer);
        glDrawElements(
            call.mode, static_cast<GLsizei>(call.count),
            call.indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(call.indexOffset)));
        return;
    }
    m_profile.NoteMissing(MissingFeature::NegativeBase);
    if (call.indexCopy == nullptr) {
        return;
    }
    m_rewrittenIndices.clear();
    for (std::uint32_t n = 0; n < call.count; ++n) {
        const std::int64_t index = IndexOf(call, n);
        m_rewrittenIndices.push_back(index < 0 ? 0u : static_cast<std::uint32_t>(index));
    }
    IssueRebased(call, m_rewrittenIndices, call.mode);
}

std::int64_t DeviceImpl::IndexOf(const DrawCall& call, std::uint32_t n) {
    if (call.indexBuffer == 0) {
        return static_cast<std::int64_t>(call.first) + n;
    }
    std::uint32_t index = 0;
    if (call.indexSize == 4) {
        const std::uint8_t* p = call.indexCopy + static_cast<std::size_t>(n) * 4;
        index = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    } else {
        const std::uint8_t* p = call.indexCopy + static_cast<std::size_t>(n) * 2;
        index = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
    }
    return static_cast<std::int64_t>(index) + call.baseVertex;
}

void DeviceImpl::IssueEdges(const DrawCall& call) {
    if (m_renderStates[RenderState::CullMode] != Cull::None) {
        m_profile.NoteMissing(MissingFeature::WireframeCull);
    }
    if (call.indexBuffer != 0 && call.indexCopy == nullptr) {
        return;
    }
    const std::uint32_t triangles = call.mode == GL_TRIANGLES ? call.count / 3 : call.count - 2;
    m_rewrittenIndices.clear();
    m_rewrittenIndices.reserve(static_cast<std::size_t>(triangles) * 6);
    for (std::uint32_t t = 0; t < triangles; ++t) {
        // The corners in the order the rasteriser takes them from lists, strips (every other
        // triangle with its first two corners swapped, keeping the winding) and fans.
        std::uint32_t corner[3] = {t * 3, t * 3 + 1, t * 3 + 2};
        if (call.mode == GL_TRIANGLE_STRIP) {
            corner[0] = t + (t & 1u);
            corner[1] = t + 1 - (t & 1u);
            corner[2] = t + 2;
        } else if (call.mode == GL_TRIANGLE_FAN) {
            corner[0] = 0;
            corner[1] = t + 1;
            corner[2] = t + 2;
        }
        std::int64_t v[3];
        for (int c = 0; c < 3; ++c) {
            v[c] = IndexOf(call, corner[c]);
        }
        if (v[0] < 0 || v[1] < 0 || v[2] < 0) {
            continue;
        }
        const int order[6] = {2, 0, 0, 1, 1, 2};
        for (const int c : order) {
            m_rewrittenIndices.push_back(static_cast<std::uint32_t>(v[c]));
        }
    }
    DrawCall lines = call;
    lines.baseVertex = 0;
    lines.first = 0;
    IssueRebased(lines, m_rewrittenIndices, GL_LINES);
}

void DeviceImpl::IssueRebased(const DrawCall& call, const std::vector<std::uint32_t>& indices,
                              GLenum mode) {
    if (indices.empty()) {
        return;
    }
    const std::uint32_t bytes = static_cast<std::uint32_t>(indices.size() * 4);
    const std::uint32_t start = StreamWrite(m_streamIndices, m_streamIndexCapacity,
                                            m_streamIndexPosition, indices.data(), bytes, 4);
    SetAttributes(call.vertexBuffer, call.vertexOffset, call.stride);
    m_gl.BindElementBuffer(m_streamIndices);
    glDrawElements(mode, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<std::uintptr_t>(start)));
}

} // namespace Platform

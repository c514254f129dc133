/*
 * Filters GL state changes by comparing each requested value with a cached one and calling the GL
 * only when they differ. Most setters go through Changed, which stores the new value and counts
 * the call as a change or as filtered; textures and vertex attributes do their own bookkeeping.
 * The cache starts at zeros, which are not all the GL's defaults, so Invalidate has to run before
 * the first setters, and again after anything else has changed the GL state. Deleting an object
 * calls for the matching Forget method.
 */
#include "Platform/GL/GLState.h"

#include <limits>

namespace Platform {

namespace {
// Indexed by GLState::Cap, so the order must match that enum.
constexpr GLenum CapNames[] = {GL_DEPTH_TEST, GL_CULL_FACE, GL_SCISSOR_TEST, GL_STENCIL_TEST};
// NaN compares unequal even to itself, so a cached NaN lets the next value through whatever it is.
constexpr float UnknownFloat = std::numeric_limits<float>::quiet_NaN();
} // namespace

void GLState::Invalidate() {
    m_caps.fill(Unknown);
    m_blend.fill(Unknown);
    m_blendFunc.fill(Unknown);
    m_blendEquation.fill(Unknown);
    m_blendColor = Unknown;
    m_depthFunc = Unknown;
    m_depthMask = Unknown;
    m_colorMask.fill(Unknown);
    m_frontFace = Unknown;
    m_polygonMode = Unknown;
    m_viewport.fill(-1);
    m_depthRange.fill(UnknownFloat);
    m_scissor.fill(-1);
    m_stencilFunc.fill(Unknown);
    m_stencilOp.fill(Unknown);
    m_stencilMask = Unknown;
    m_pointSize = UnknownFloat;
    m_clipOrigin = Unknown;
    m_program = Unknown;
    m_vao = Unknown;
    m_arrayBuffer = Unknown;
    m_elementBuffer = Unknown;
    m_activeUnit = Unknown;
    m_textures.fill(Unknown);
    m_samplers.fill(Unknown);
    m_drawFramebuffer = Unknown;
    m_readFramebuffer = Unknown;
    // m_attributes needs no reset: while this flag is false, EnableAttribute ignores the mask and
    // builds a new one.
    m_attributesKnown = false;
}

void GLState::Enable(Cap cap, bool on) {
    if (Changed(m_caps[cap], on ? 1u : 0u)) {
        if (on) {
            glEnable(CapNames[cap]);
        } else {
            glDisable(CapNames[cap]);
        }
    }
}

// The target indexes an array of eight. Without per-target blending, a target other than 0 still
// updates the cache and the change count, but no GL call follows.
void GLState::Blend(unsigned int target, bool on) {
    if (Changed(m_blend[target], on ? 1u : 0u)) {
#ifndef __EMSCRIPTEN__
        if (m_desktop) {
            if (on) {
                glEnablei(GL_BLEND, target);
            } else {
                glDisablei(GL_BLEND, target);
            }
            return;
        }
#endif
        if (target == 0) {
            if (on) {
                glEnable(GL_BLEND);
            } else {
                glDisable(GL_BLEND);
            }
        }
    }
}

void GLState::BlendFunc(GLenum src, GLenum dst, GLenum srcAlpha, GLenum dstAlpha) {
    if (Changed(m_blendFunc, std::array<GLenum, 4>{src, dst, srcAlpha, dstAlpha})) {
        glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
    }
}

void GLState::BlendEquation(GLenum rgb, GLenum alpha) {
    if (Changed(m_blendEquation, std::array<GLenum, 2>{rgb, alpha})) {
        glBlendEquationSeparate(rgb, alpha);
    }
}

void GLState::BlendColor(std::uint32_t argb) {
    if (Changed(m_blendColor, argb)) {
        // Unpacks 0xAARRGGBB into the GL's r, g, b, a order: 0x80FF0000 becomes red 1, green 0,
        // blue 0 and alpha 128 / 255, about 0.5.
        glBlendColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f,
                     (argb & 0xFF) / 255.0f, (argb >> 24) / 255.0f);
    }
}

void GLState::DepthFunc(GLenum func) {
    if (Changed(m_depthFunc, func)) {
        glDepthFunc(func);
    }
}

void GLState::DepthMask(bool on) {
    if (Changed(m_depthMask, on ? 1u : 0u)) {
        glDepthMask(on ? GL_TRUE : GL_FALSE);
    }
}

void GLState::ColorMask(unsigned int target, std::uint32_t mask) {
    // Only the low four bits are compared and kept, so differing higher bits cause no GL call. A
    // mask of 7 writes red, green and blue and leaves alpha alone.
    if (Changed(m_colorMask[target], mask & 15u)) {
#ifndef __EMSCRIPTEN__
        if (m_desktop) {
            glColorMaski(target, (mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0,
                         (mask & 8) != 0);
            return;
        }
#endif
        if (target == 0) {
            glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
        }
    }
}

void GLState::FrontFace(GLenum face) {
    if (Changed(m_frontFace, face)) {
        glFrontFace(face);
    }
}

void GLState::PolygonMode(GLenum mode) {
#ifndef __EMSCRIPTEN__
    // The profile is tested before Changed, so outside the desktop profile neither the cache nor
    // the counters move. Core profiles accept only GL_FRONT_AND_BACK as the face.
    if (m_desktop && Changed(m_polygonMode, mode)) {
        glPolygonMode(GL_FRONT_AND_BACK, mode);
    }
#else
    (void)mode;
#endif
}

void GLState::Viewport(int x, int y, int width, int height) {
    if (Changed(m_viewport, std::array<int, 4>{x, y, width, height})) {
        glViewport(x, y, width, height);
    }
}

void GLState::DepthRange(float nearZ, float farZ) {
    if (Changed(m_depthRange, std::array<float, 2>{nearZ, farZ})) {
#ifndef __EMSCRIPTEN__
        if (m_desktop) {
            // Desktop GL has the float variant only from 4.1 on, above the 3.3 this layer is built
            // on, while ES has only the float one.
            glDepthRange(nearZ, farZ);
            return;
        }
#endif
        glDepthRangef(nearZ, farZ);
    }
}

void GLState::ClipOrigin(GLenum origin) {
#ifndef __EMSCRIPTEN__
    if (m_desktop && Changed(m_clipOrigin, origin)) {
        // Only the origin varies: the depth convention stays at the GL's default of -1 to 1, so
        // depth values do not change with the origin.
        glClipControl(origin, GL_NEGATIVE_ONE_TO_ONE);
    }
#else
    (void)origin;
#endif
}

void GLState::Scissor(int x, int y, int width, int height) {
    if (Changed(m_scissor, std::array<int, 4>{x, y, width, height})) {
        glScissor(x, y, width, height);
    }
}

void GLState::StencilFunc(GLenum func, int ref, unsigned int mask) {
    // The cast only lets the reference share an array with the unsigned values; the GL still
    // receives it signed.
    if (Changed(m_stencilFunc,
                std::array<std::uint32_t, 3>{func, static_cast<std::uint32_t>(ref), mask})) {
        glStencilFunc(func, ref, mask);
    }
}

void GLState::StencilOp(GLenum fail, GLenum zfail, GLenum pass) {
    if (Changed(m_stencilOp, std::array<GLenum, 3>{fail, zfail, pass})) {
        glStencilOp(fail, zfail, pass);
    }
}

void GLState::StencilMask(unsigned int mask) {
    if (Changed(m_stencilMask, mask)) {
        glStencilMask(mask);
    }
}

void GLState::PointSize(float size) {
#ifndef __EMSCRIPTEN__
    // The WebGL 2 profile's programs write the size themselves (gl_PointSize).
    if (m_desktop && Changed(m_pointSize, size)) {
        glPointSize(size);
    }
#else
    (void)size;
#endif
}

void GLState::UseProgram(GLuint program) {
    if (Changed(m_program, program)) {
        glUseProgram(program);
    }
}

void GLState::BindVertexArray(GLuint vao) {
    if (Changed(m_vao, vao)) {
        glBindVertexArray(vao);
    }
}

void GLState::BindArrayBuffer(GLuint buffer) {
    if (Changed(m_arrayBuffer, buffer)) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
    }
}

void GLState::BindElementBuffer(GLuint buffer) {
    if (Changed(m_elementBuffer, buffer)) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    }
}

// The unit must be below 16. The GL binds to whichever unit is active, so a real bind selects the
// unit first and may count as two changes. A repeated bind is filtered and, on units other than
// the last, leaves the active unit where it was.
void GLState::BindTexture(unsigned int unit, GLuint texture) {
    if (m_textures[unit] == texture) {
        // Uploads and read-backs bind on the last unit and act on the active one, so that unit
        // must be active even when its texture is already bound there.
        if (unit + 1 == m_textures.size() && m_activeUnit != unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            m_activeUnit = unit;
            ++changes;
            return;
        }
        ++filtered;
        return;
    }
    if (m_activeUnit != unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        m_activeUnit = unit;
        ++changes;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    m_textures[unit] = texture;
    ++changes;
}

void GLState::BindSampler(unsigned int unit, GLuint sampler) {
    // glBindSampler takes the unit as an argument, so the active unit plays no part here.
    if (Changed(m_samplers[unit], sampler)) {
        glBindSampler(unit, sampler);
    }
}

// The draw and read bindings are cached apart and set through their own targets; GL_FRAMEBUFFER
// would change both at once and leave the other cache entry stale.
void GLState::BindDrawFramebuffer(GLuint framebuffer) {
    if (Changed(m_drawFramebuffer, framebuffer)) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    }
}

void GLState::BindReadFramebuffer(GLuint framebuffer) {
    if (Changed(m_readFramebuffer, framebuffer)) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    }
}

// Keeps one bit per attribute, so index 3 is bit 8; the index must be below 16, the range the
// reset loop covers.
void GLState::EnableAttribute(unsigned int index, bool on) {
    const std::uint32_t bit = 1u << index;
    const bool current = (m_attributes & bit) != 0;
    if (m_attributesKnown && current == on) {
        ++filtered;
        return;
    }
    // This comes after the early return, which trusts the mask only once it is known. The first
    // call after Invalidate thus reaches the GL even when it asks for an attribute to be off.
    if (!m_attributesKnown) {
        // Start from a known mask: every attribute the device uses is set explicitly.
        for (unsigned int i = 0; i < 16; ++i) {
            glDisableVertexAttribArray(i);
        }
        m_attributes = 0;
        m_attributesKnown = true;
    }
    if (on) {
        glEnableVertexAttribArray(index);
        m_attributes |= bit;
    } else {
        glDisableVertexAttribArray(index);
        m_attributes &= ~bit;
    }
    ++changes;
}

// Searches every unit, since one texture may be bound to several. The active unit is not touched,
// as deleting a texture does not change it.
void GLState::ForgetTexture(GLuint texture) {
    for (auto& bound : m_textures) {
        if (bound == texture) {
            bound = Unknown;
        }
    }
}

// Needed because the GL may give a deleted buffer's name to a new one; a bind of that name would
// otherwise be filtered out and the new buffer left unbound.
void GLState::ForgetBuffer(GLuint buffer) {
    if (m_arrayBuffer == buffer) {
        m_arrayBuffer = Unknown;
    }
    if (m_elementBuffer == buffer) {
        m_elementBuffer = Unknown;
    }
}

void GLState::ForgetFramebuffer(GLuint framebuffer) {
    if (m_drawFramebuffer == framebuffer) {
        m_drawFramebuffer = Unknown;
    }
    if (m_readFramebuffer == framebuffer) {
        m_readFramebuffer = Unknown;
    }
}

// The GL keeps a deleted program alive while it is current, so the next UseProgram has to get
// through to replace it.
void GLState::ForgetProgram(GLuint program) {
    if (m_program == program) {
        m_program = Unknown;
    }
}

} // namespace Platform

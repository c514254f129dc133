#pragma once
// The GL state the device last set, so that redundant changes never reach the GL. Every GL state
// change of the platform layer goes through here. Internal to the platform layer.
#include "Platform/GL/GLApi.h"
#include <array>
#include <cstdint>

namespace Platform {

class GLState {
public:
    enum Cap { CapDepthTest, CapCullFace, CapScissorTest, CapStencilTest, CapCount };

    // Forgets everything: the next call of each setter reaches the GL.
    void Invalidate();
    // Set once at start: the desktop profile has blend and colour masks per target and the
    // desktop's polygon modes, point size and clip control. Without them (WebGL 2) the settings
    // of target 0 apply to every target, those of the others are only remembered (the device
    // chooses the draw buffers instead), and the rest are not called.
    void SetDesktop(bool desktop) { m_desktop = desktop; }

    void Enable(Cap cap, bool on);
    void Blend(unsigned int target, bool on);
    void BlendFunc(GLenum src, GLenum dst, GLenum srcAlpha, GLenum dstAlpha);
    void BlendEquation(GLenum rgb, GLenum alpha);
    void BlendColor(std::uint32_t argb);
    void DepthFunc(GLenum func);
    void DepthMask(bool on);
    void ColorMask(unsigned int target, std::uint32_t mask); // bits 1 r, 2 g, 4 b, 8 a
    void FrontFace(GLenum face);
    void PolygonMode(GLenum mode);
    void Viewport(int x, int y, int width, int height);
    void DepthRange(float nearZ, float farZ);
    void Scissor(int x, int y, int width, int height);
    void StencilFunc(GLenum func, int ref, unsigned int mask);
    void StencilOp(GLenum fail, GLenum zfail, GLenum pass);
    void StencilMask(unsigned int mask);
    void PointSize(float size);
    // Where clip space's top lands: GL_LOWER_LEFT (the GL's own) or GL_UPPER_LEFT. Only with
    // glClipControl (GL 4.5 or ARB_clip_control).
    void ClipOrigin(GLenum origin);

    void UseProgram(GLuint program);
    void BindVertexArray(GLuint vao);
    void BindArrayBuffer(GLuint buffer);
    void BindElementBuffer(GLuint buffer);
    void BindTexture(unsigned int unit, GLuint texture);
    void BindSampler(unsigned int unit, GLuint sampler);
    void BindDrawFramebuffer(GLuint framebuffer);
    void BindReadFramebuffer(GLuint framebuffer);
    void EnableAttribute(unsigned int index, bool on);

    // Forgets bindings of a deleted object so that a recycled name is bound again.
    void ForgetTexture(GLuint texture);
    void ForgetBuffer(GLuint buffer);
    void ForgetFramebuffer(GLuint framebuffer);
    void ForgetProgram(GLuint program);

    std::uint64_t changes = 0;
    std::uint64_t filtered = 0;

private:
    // After Invalidate every cached value is a sentinel that no real value equals.
    template <typename T>
    bool Changed(T& cached, const T& value) {
        if (cached == value) {
            ++filtered;
            return false;
        }
        cached = value;
        ++changes;
        return true;
    }

    static constexpr std::uint32_t Unknown = 0xFFFFFFFFu;
    std::array<std::uint32_t, CapCount> m_caps{};
    std::array<std::uint32_t, 8> m_blend{};
    std::array<GLenum, 4> m_blendFunc{};
    std::array<GLenum, 2> m_blendEquation{};
    std::uint32_t m_blendColor = 0;
    GLenum m_depthFunc = 0;
    std::uint32_t m_depthMask = 0;
    std::array<std::uint32_t, 8> m_colorMask{};
    GLenum m_frontFace = 0;
    GLenum m_polygonMode = 0;
    std::array<int, 4> m_viewport{};
    std::array<float, 2> m_depthRange{};
    std::array<int, 4> m_scissor{};
    std::array<std::uint32_t, 3> m_stencilFunc{};
    std::array<GLenum, 3> m_stencilOp{};
    std::uint32_t m_stencilMask = 0;
    float m_pointSize = 0;
    GLenum m_clipOrigin = 0;
    GLuint m_program = 0;
    GLuint m_vao = 0;
    GLuint m_arrayBuffer = 0;
    GLuint m_elementBuffer = 0;
    std::uint32_t m_activeUnit = 0;
    std::array<GLuint, 16> m_textures{};
    std::array<GLuint, 16> m_samplers{};
    GLuint m_drawFramebuffer = 0;
    GLuint m_readFramebuffer = 0;
    std::uint32_t m_attributes = 0;
    bool m_attributesKnown = false;
    bool m_desktop = true;
};

} // namespace Platform

#pragma once
// What the GL under a device offers, found once when the device starts, so that the device
// branches on one record instead of asking the GL again.
//
// Two profiles. The desktop profile is OpenGL 3.3 core with what it finds beyond it (clip control,
// anisotropy, mirror-once addressing). The WebGL 2 profile keeps to what a browser's WebGL 2
// offers, which is stricter than the OpenGL ES 3.0 it is written against: GLSL ES 3.00, no clip
// control, no base-vertex draws, no BGRA formats or vertex colours, no texture swizzles, no
// polygon modes, no border clamping, no reading of textures or buffers but through a framebuffer,
// no mapped buffers, no indexed blend or colour masks, float targets only with
// EXT_color_buffer_float. It is the only profile of the browser build; the native build runs it
// on an OpenGL ES context (KVT_GL_API=webgl2), so that the browser's rules are tested on the
// same rasteriser as the desktop pictures.
#include <cstdint>

namespace Platform {

// What the WebGL 2 profile goes without and the production does not use: left off, logged once.
enum class MissingFeature : std::uint32_t {
    PointFill,      // FillMode point: drawn solid
    WireframeCull,  // wireframe with culling: every triangle's edges are drawn
    BorderClamp,    // border addressing: clamped to the edge
    LodBias,        // a mip bias: none
    FormatChannels, // a target of a format with fewer channels than RGBA: sampled as stored
    ColorMasks,     // differing colour masks of the targets: target 0's mask for all
    NegativeBase,   // a base vertex before the stream's start: indices rewritten
};

class GLProfile {
public:
    // The profile of the context current on this thread.
    static GLProfile OfCurrentContext();
    // The desktop profile with every optional feature off; what a device has before it starts.
    GLProfile() = default;

    bool IsWebGl2() const { return m_webGl2; }
    // The first lines of every shader the platform compiles: the GLSL version and, for GLSL ES,
    // the precisions (high everywhere, as the desktop's floats are).
    const char* ShaderHeader() const { return ShaderHeaderFor(m_webGl2); }
    static const char* ShaderHeaderFor(bool webGl2);

    // Desktop-only features, false in the WebGL 2 profile.
    bool ClipControl() const { return m_clipControl; }
    bool MirrorClamp() const { return m_mirrorClamp; }
    bool Desktop() const { return !m_webGl2; }
    // Extensions that both profiles may have.
    bool Anisotropy() const { return m_anisotropy; }
    bool FloatTargets() const { return m_floatTargets; }

    // A line in the log, once per device, for a feature the WebGL 2 profile goes without.
    void NoteMissing(MissingFeature feature) const;

private:
    bool m_webGl2 = false;
    bool m_clipControl = false;
    bool m_mirrorClamp = false;
    bool m_anisotropy = false;
    bool m_floatTargets = true;
    mutable std::uint32_t m_missingNoted = 0;
};

} // namespace Platform

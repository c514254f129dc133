/*
 * Asks the current GL context what it offers and turns the answers into a GLProfile record, the
 * opening lines for shaders and one-time log notices. OfCurrentContext first settles whether the
 * context is ES, since that decides which queries follow; it needs a context current on the
 * calling thread. NoteMissing makes no GL call and works from its own bit mask.
 */
#include "Platform/GL/GLProfile.h"

#include <cstring>

#include "Generic/CKLogFile.h"
#include "Platform/GL/GLApi.h"

namespace Platform {

namespace {

// Walks the extensions by index, as core profiles no longer give them as one string.
// GL_EXT_color_buffer_float also matches when listed as EXT_color_buffer_float.
bool HasExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* extension =
            reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        // The browser names its extensions without the prefix the GL's own names carry.
        if (extension != nullptr &&
            (std::strcmp(extension, name) == 0 ||
             (std::strncmp(name, "GL_", 3) == 0 && std::strcmp(extension, name + 3) == 0))) {
            return true;
        }
    }
    return false;
}

bool CurrentContextIsEs() {
#ifdef __EMSCRIPTEN__
    return true;
#else
    return !epoxy_is_desktop_gl();
#endif
}

} // namespace

GLProfile GLProfile::OfCurrentContext() {
    GLProfile profile;
    profile.m_webGl2 = CurrentContextIsEs();
    profile.m_anisotropy = HasExtension("GL_EXT_texture_filter_anisotropic") ||
                           (!profile.m_webGl2 && HasExtension("GL_ARB_texture_filter_anisotropic"));
    if (profile.m_webGl2) {
        LogNotice(u"GLProfile", u"the device keeps to WebGL 2's rules", __FILE__, __LINE__);
        // Only what a browser's WebGL 2 has: the ES context below may offer more (Mesa's is ES
        // 3.2), and the browser build must not learn to rely on it here.
        profile.m_floatTargets = HasExtension("GL_EXT_color_buffer_float");
        return profile;
    }
#ifndef __EMSCRIPTEN__
    const int version = epoxy_gl_version();
    // epoxy gives ten times the major version plus the minor, so 45 is GL 4.5. The extension is
    // only looked for below the version that made the feature core.
    profile.m_clipControl = version >= 45 || HasExtension("GL_ARB_clip_control");
    profile.m_mirrorClamp = version >= 44 || HasExtension("GL_ARB_texture_mirror_clamp_to_edge");
#endif
    return profile;
}

const char* GLProfile::ShaderHeaderFor(bool webGl2) {
    if (webGl2) {
        // The version must come first in the source, and GLSL ES gives fragment shaders no default
        // precision for floats.
        return "#version 300 es\n"
               "precision highp float;\n"
               "precision highp int;\n"
               "precision highp sampler2D;\n";
    }
    return "#version 330 core\n";
}

void GLProfile::NoteMissing(MissingFeature feature) const {
    // One bit per feature: NegativeBase is 6, so its bit is 0x40. The same value indexes Texts,
    // whose order must therefore follow the enum's.
    const std::uint32_t bit = 1u << static_cast<std::uint32_t>(feature);
    if ((m_missingNoted & bit) != 0) {
        return;
    }
    m_missingNoted |= bit;
    static constexpr const char16_t* Texts[] = {
        u"WebGL 2 has no point fill mode: the triangles are drawn solid",
        u"WebGL 2 has no polygon modes: a culled wireframe draws the edges of every triangle",
        u"WebGL 2 has no border addressing: the texture is clamped to its edge",
        u"WebGL 2 has no sampler mip bias: the texture is sampled without it",
        (u"WebGL 2 has no texture swizzles: a target of a format with fewer channels reads "
         u"them as drawn"),
        u"WebGL 2 has no colour masks per target: the first target's mask applies to all",
        u"a base vertex before the start of the vertex stream: the indices are rewritten",
    };
    LogNotice(u"GLProfile", Texts[static_cast<std::uint32_t>(feature)], __FILE__, __LINE__);
}

} // namespace Platform

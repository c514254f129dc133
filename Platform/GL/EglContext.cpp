// The headless context: EGL on Mesa's surfaceless platform, which needs no display server. All
// drawing goes to framebuffer objects, so no EGL surface is ever made.
#include <cstdlib>
#include <cstring>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <string>
#include <string_view>

#include "Generic/CKLogFile.h"
#include "Platform/GL/GLContext.h"

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace Platform {

void SelectSoftwareRasteriser() {
    // Mesa reads these when it loads its driver, so they must be set before the first display.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
}

namespace {

bool HasExtension(const char* list, const char* name) {
    if (list == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + 1, name)) {
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

// KVT_GL_API=webgl2 makes the context OpenGL ES 3.0, on which the device keeps to what WebGL 2
// offers (GLProfile.h): the browser's rules, tested on the desktop's rasteriser.
// Any other value is said in the log and leaves the desktop's OpenGL.
bool WantsWebGl2() {
    const char* api = std::getenv("KVT_GL_API");
    if (api == nullptr || *api == '\0') {
        return false;
    }
    if (std::string_view(api) == "webgl2") {
        return true;
    }
    LogNotice(u"CreateEglSurfacelessContext",
              CKWString::FromUtf8(std::string("KVT_GL_API=") + api +
                                  " is not known (only webgl2 is): the desktop's OpenGL is used")
                  .c_str(),
              __FILE__, __LINE__);
    return false;
}

class EglContext final : public GLContext {
public:
    ~EglContext() override {
        if (m_display != EGL_NO_DISPLAY) {
            eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (m_context != EGL_NO_CONTEXT) {
                eglDestroyContext(m_display, m_context);
            }
            // The display stays initialised: other devices (and SDL) may share it, and terminating
            // it unloads the driver, after which what the driver keeps can no longer be told
            // apart from leaks in sanitized builds.
            eglReleaseThread();
        }
    }

    bool Open() {
        setenv("EGL_PLATFORM", "surfaceless", 0);
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless") &&
            HasExtension(clientExtensions, "EGL_EXT_platform_base")) {
            m_display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY,
                                                 nullptr);
        }
        if (m_display == EGL_NO_DISPLAY) {
            m_display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        }
        if (m_display == EGL_NO_DISPLAY) {
            return false;
        }
        EGLint major = 0;
        EGLint minor = 0;
        const bool es = WantsWebGl2();
        if (!eglInitialize(m_display, &major, &minor) ||
            !eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) {
            m_display = EGL_NO_DISPLAY;
            return false;
        }
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE,
                                           es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configCount = 0;
        if (!eglChooseConfig(m_display, configAttributes, &config, 1, &configCount) ||
            configCount < 1) {
            config = nullptr; // EGL_KHR_no_config_context
        }
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                            3,
                                            EGL_CONTEXT_MINOR_VERSION,
                                            3,
                                            EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                            EGL_NONE};
        const EGLint esContextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3,
                                              EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT,
                                     es ? esContextAttributes : contextAttributes);
        return m_context != EGL_NO_CONTEXT && MakeCurrent();
    }

    bool MakeCurrent() override {
        return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
    }
    void SwapBuffers() override {}
    bool HasWindow() const override { return false; }
    void GetDrawableSize(int& width, int& height) const override {
        width = 0;
        height = 0;
    }
    bool IsUnusable(bool) const override { return false; }
    void ApplyPresentParameters(const PresentParameters&) override {}

private:
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
};

} // namespace

std::unique_ptr<GLContext> CreateEglSurfacelessContext() {
    auto context = std::make_unique<EglContext>();
    if (!context->Open()) {
        return nullptr;
    }
    return context;
}

} // namespace Platform

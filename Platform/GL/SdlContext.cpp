// The windowed context: an SDL 2 window's GL context. The device draws the back buffer straight
// into a window of its size; otherwise the back buffer is an offscreen framebuffer that Present
// scales into the window.
#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <epoxy/gl.h>

#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/DeviceFactory.h"
#include "Platform/GL/GLContext.h"

namespace Platform {

namespace {

class SdlContext final : public GLContext {
public:
    explicit SdlContext(SDL_Window* window) : m_window(window) {}
    ~SdlContext() override {
        // The context is null when Open could not create one. It is unbound before deletion so
        // that a context being destroyed is not left current.
        if (m_context != nullptr) {
            SDL_GL_MakeCurrent(m_window, nullptr);
            SDL_GL_DeleteContext(m_context);
        }
    }

    // Must succeed before the other methods are used. If the context is created but cannot be made
    // current, this returns false and the destructor still deletes it.
    bool Open() {
        m_context = SDL_GL_CreateContext(m_window);
        return m_context != nullptr && MakeCurrent();
    }

    bool MakeCurrent() override {
        // SDL skips a switch to what it believes is current, and another device's context may
        // have been made current behind its back: release first so that the switch happens.
        SDL_GL_MakeCurrent(m_window, nullptr);
        return SDL_GL_MakeCurrent(m_window, m_context) == 0;
    }
    void SwapBuffers() override { SDL_GL_SwapWindow(m_window); }
    bool HasWindow() const override { return true; }
    void GetDrawableSize(int& width, int& height) const override {
        SDL_GL_GetDrawableSize(m_window, &width, &height);
    }
    bool IsUnusable(bool fullScreen) const override {
        if (!fullScreen) {
            return false;
        }
        const Uint32 flags = SDL_GetWindowFlags(m_window);
        // A full-screen device whose window the user has made a window again (Alt+Enter) or has
        // put on the desktop's own mode loses nothing when it is hidden.
        if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != SDL_WINDOW_FULLSCREEN) {
            return false;
        }
        return (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0 ||
               SDL_GetWindowDisplayIndex(m_window) < 0;
    }
    void ApplyPresentParameters(const PresentParameters& parameters) override {
        if (parameters.windowed) {
            SDL_SetWindowFullscreen(m_window, 0);
        } else {
            SDL_DisplayMode mode{};
            const int display = SDL_GetWindowDisplayIndex(m_window);
            if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) {
                mode.w = static_cast<int>(parameters.backBufferWidth);
                mode.h = static_cast<int>(parameters.backBufferHeight);
                if (parameters.fullScreenRefreshRateInHz != 0) {
                    mode.refresh_rate = static_cast<int>(parameters.fullScreenRefreshRateInHz);
                }
                SDL_SetWindowDisplayMode(m_window, &mode);
            }
            SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN);
        }
        const int interval = parameters.presentationInterval == PresentInterval::Immediate ? 0 : 1;
        if (SDL_GL_SetSwapInterval(interval) != 0 && interval == 0) {
            SDL_GL_SetSwapInterval(1);
        }
    }

private:
    SDL_Window* m_window;
    SDL_GLContext m_context = nullptr;
};

} // namespace

// Null for a null window or a failed Open; in the second case the unique_ptr cleans up whatever
// was created.
std::unique_ptr<GLContext> CreateSdlWindowContext(void* sdlWindow) {
    if (sdlWindow == nullptr) {
        return nullptr;
    }
    auto context = std::make_unique<SdlContext>(static_cast<SDL_Window*>(sdlWindow));
    if (!context->Open()) {
        return nullptr;
    }
    return context;
}

void PrepareDeviceWindow(std::uint32_t deviceType) {
    if (deviceType == DeviceType::Reference) {
        SelectSoftwareRasteriser();
    }
    // KVT_GL_API=webgl2: OpenGL ES 3.0, on which the device keeps to WebGL 2's rules, as it does
    // on the headless context (EglContext.cpp).
    const char* api = std::getenv("KVT_GL_API");
    const bool es = api != nullptr && std::strcmp(api, "webgl2") == 0;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Depth lives with the offscreen back buffer, not the window.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

std::uint32_t GetDeviceWindowFlags() {
    return SDL_WINDOW_OPENGL;
}

} // namespace Platform

#include "Platform/SDL/Window.h"

#include "Platform/SDL/SdlSubsystem.h"

#include <string_view>

namespace Platform {
namespace {

// SDL falls back to a driver without a screen (offscreen) when no display answers. A window
// nobody can see is only made when the user named that driver in SDL_VIDEODRIVER, which may
// list several.
bool IsWindowNobodySees(const char* driver) {
    const std::string_view name = driver != nullptr ? driver : "";
    if (name != "offscreen" && name != "dummy") {
        return false;
    }
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    std::string_view list = asked != nullptr ? asked : "";
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (list.substr(0, comma) == name) {
            return false;
        }
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    }
    return true;
}

} // namespace

struct Window::Impl {
    SdlSubsystem video{SDL_INIT_VIDEO};
    SDL_Window* window = nullptr;
    std::string error;

    bool dragging = false;
    int dragPointerX = 0;
    int dragPointerY = 0;
    int dragWindowX = 0;
    int dragWindowY = 0;

    KResult Fail(std::string message) {
        error = std::move(message);
        return E_FAIL;
    }
    void EndDrag() {
        if (dragging) {
            SDL_CaptureMouse(SDL_FALSE);
        }
        dragging = false;
    }
};

Window::Window() : m_impl(std::make_unique<Impl>()) {}

Window::~Window() {
    Destroy();
}

KResult Window::Create(const WindowDesc& desc) {
    Destroy();
    Impl& d = *m_impl;
    if (!d.video.IsStarted()) {
        return d.Fail("No display is available: " + d.video.Error());
    }
    if (IsWindowNobodySees(SDL_GetCurrentVideoDriver())) {
        return d.Fail("No display is available (is DISPLAY or WAYLAND_DISPLAY set?); "
                      "SDL_VIDEODRIVER=offscreen runs without one.");
    }
    const int displays = SDL_GetNumVideoDisplays();
    const int adapter = (desc.adapter >= 0 && desc.adapter < displays) ? desc.adapter : 0;
    const int width = desc.fullScreen ? desc.fullScreenMode.width : desc.width;
    const int height = desc.fullScreen ? desc.fullScreenMode.height : desc.height;
    if (width <= 0 || height <= 0) {
        return d.Fail("The window size " + std::to_string(width) + "x" + std::to_string(height) +
                      " is not usable.");
    }

    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    if (desc.openGL) {
        flags |= SDL_WINDOW_OPENGL;
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    }
    d.window = SDL_CreateWindow(Title, SDL_WINDOWPOS_UNDEFINED_DISPLAY(adapter),
                                SDL_WINDOWPOS_UNDEFINED_DISPLAY(adapter), width, height, flags);
    if (d.window == nullptr) {
        return d.Fail(std::string("The window could not be created: ") + SDL_GetError());
    }
    if (desc.fullScreen) {
        SDL_DisplayMode wanted{};
        wanted.w = width;
        wanted.h = height;
        wanted.refresh_rate = desc.fullScreenMode.refreshRate;
        SDL_DisplayMode closest;
        if (SDL_GetClosestDisplayMode(adapter, &wanted, &closest) == nullptr ||
            SDL_SetWindowDisplayMode(d.window, &closest) != 0 ||
            SDL_SetWindowFullscreen(d.window, SDL_WINDOW_FULLSCREEN) != 0) {
            const std::string reason = SDL_GetError();
            Destroy();
            return d.Fail("The display mode " + std::to_string(width) + "x" +
                          std::to_string(height) + " could not be set: " + reason);
        }
    }
    SDL_ShowWindow(d.window);
    SDL_StartTextInput();
    d.error.clear();
    return S_OK;
}

void Window::Destroy() {
    Impl& d = *m_impl;
    d.EndDrag();
    if (d.window != nullptr) {
        SDL_DestroyWindow(d.window);
        d.window = nullptr;
    }
}

bool Window::IsOpen() const {
    return m_impl->window != nullptr;
}

const std::string& Window::Error() const {
    return m_impl->error;
}

void* Window::NativeHandle() const {
    return m_impl->window;
}

std::uint32_t Window::Id() const {
    return m_impl->window != nullptr ? SDL_GetWindowID(m_impl->window) : 0;
}

bool Window::IsFullScreen() const {
    return m_impl->window != nullptr &&
           (SDL_GetWindowFlags(m_impl->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::GetClientSize(std::int32_t& width, std::int32_t& height) const {
    width = height = 0;
    if (m_impl->window != nullptr) {
        SDL_GetWindowSize(m_impl->window, &width, &height);
    }
}

void Window::GetPosition(std::int32_t& x, std::int32_t& y) const {
    x = y = 0;
    if (m_impl->window != nullptr) {
        SDL_GetWindowPosition(m_impl->window, &x, &y);
    }
}

void Window::MoveTo(std::int32_t x, std::int32_t y) {
    if (m_impl->window != nullptr && !IsFullScreen()) {
        SDL_SetWindowPosition(m_impl->window, x, y);
    }
}

void Window::MoveBy(std::int32_t dx, std::int32_t dy) {
    std::int32_t x, y;
    GetPosition(x, y);
    MoveTo(x + dx, y + dy);
}

void Window::BeginDrag() {
    Impl& d = *m_impl;
    if (d.window == nullptr || IsFullScreen()) {
        return;
    }
    // The pointer is followed in screen coordinates: client coordinates shift under the pointer
    // as the window moves, and events queued before a move still carry the old ones.
    SDL_GetGlobalMouseState(&d.dragPointerX, &d.dragPointerY);
    SDL_GetWindowPosition(d.window, &d.dragWindowX, &d.dragWindowY);
    SDL_CaptureMouse(SDL_TRUE);
    d.dragging = true;
}

bool Window::TrackDrag(const Event& event) {
    Impl& d = *m_impl;
    if (!d.dragging) {
        return false;
    }
    switch (event.type) {
        case EventType::MouseMove: {
            int pointerX, pointerY;
            SDL_GetGlobalMouseState(&pointerX, &pointerY);
            SDL_SetWindowPosition(d.window, d.dragWindowX + pointerX - d.dragPointerX,
                                  d.dragWindowY + pointerY - d.dragPointerY);
            return true;
        }
        case EventType::MouseUp:
            if (event.button != MouseButton::Left) {
                return true;
            }
            d.EndDrag();
            return true;
        case EventType::MouseDown:
            return true;
        case EventType::FocusLost:
        case EventType::Minimised:
            d.EndDrag();
            return false;
        default:
            return false;
    }
}

bool Window::IsDragging() const {
    return m_impl->dragging;
}

void Window::SetCursorVisible(bool visible) {
    if (m_impl->video.IsStarted()) {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
}

} // namespace Platform

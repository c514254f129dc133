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

namespace {

// The frameless window's corners resize it; everything else is the program's own (a drag
// anywhere else moves the window when the demo does not take the press). The edges stay the
// program's: the timeline's first keys lie on the left edge.
SDL_HitTestResult HitTestCorners(SDL_Window* window, const SDL_Point* point, void*) {
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) {
        return SDL_HITTEST_NORMAL;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    const int corner = Window::ResizeCorner;
    const bool left = point->x < corner;
    const bool right = point->x >= width - corner;
    const bool top = point->y < corner;
    const bool bottom = point->y >= height - corner;
    if (top && left) {
        return SDL_HITTEST_RESIZE_TOPLEFT;
    }
    if (top && right) {
        return SDL_HITTEST_RESIZE_TOPRIGHT;
    }
    if (bottom && left) {
        return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    }
    if (bottom && right) {
        return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    }
    return SDL_HITTEST_NORMAL;
}

} // namespace

void FitWindowSize(std::int32_t areaWidth, std::int32_t areaHeight, std::int32_t& width,
                   std::int32_t& height) {
    if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0) {
        return;
    }
    if (width > areaWidth || height > areaHeight) {
        // The smaller of the two scales, in whole pixels, rounded down so that both fit.
        const std::int64_t byWidth = static_cast<std::int64_t>(areaWidth) * height;
        const std::int64_t byHeight = static_cast<std::int64_t>(areaHeight) * width;
        if (byWidth <= byHeight) {
            height = static_cast<std::int32_t>(byWidth / width);
            width = areaWidth;
        } else {
            width = static_cast<std::int32_t>(byHeight / height);
            height = areaHeight;
        }
    }
    width = width < 1 ? 1 : width;
    height = height < 1 ? 1 : height;
}

struct Window::Impl {
    SdlSubsystem video{SDL_INIT_VIDEO};
    SDL_Window* window = nullptr;
    std::string error;
    bool openedFullScreen = false;
    // The window's place before it last went full screen.
    int windowedX = 0;
    int windowedY = 0;
    int windowedWidth = 0;
    int windowedHeight = 0;

    bool dragging = false;
    // Pointer and window positions at the start of the drag, in screen coordinates; meaningful
    // only while dragging.
    int dragPointerX = 0;
    int dragPointerY = 0;
    int dragWindowX = 0;
    int dragWindowY = 0;

    KResult Fail(std::string message) {
        error = std::move(message);
        return E_FAIL;
    }
    void EndDrag() {
        // The capture is released only if a drag took it, so Destroy can call this at any time.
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
    int width = desc.fullScreen ? desc.fullScreenMode.width : desc.width;
    int height = desc.fullScreen ? desc.fullScreenMode.height : desc.height;
    if (width <= 0 || height <= 0) {
        return d.Fail("The window size " + std::to_string(width) + "x" + std::to_string(height) +
                      " is not usable.");
    }
    if (!desc.fullScreen) {
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(adapter, &usable) == 0) {
            FitWindowSize(usable.w, usable.h, width, height);
        }
    }

    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (desc.openGL) {
        flags |= SDL_WINDOW_OPENGL;
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // No depth or stencil here: the device keeps them with its own targets and asks for a
        // window without (PrepareDeviceWindow); one in the window would be memory for nothing.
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
    d.openedFullScreen = desc.fullScreen;
    SDL_SetWindowMinimumSize(d.window, MinimumWidth, MinimumHeight);
    // Not every window system lets a program resize its own frameless window; it then keeps the
    // size it was given, which is no reason to fail.
    SDL_SetWindowHitTest(d.window, &HitTestCorners, nullptr);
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
    // MoveBy calls here unconditionally and relies on this check for a closed or full-screen
    // window.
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
    // Capture keeps mouse events coming when the pointer leaves the window, so the release that
    // ends the drag is not missed.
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
            // Measured from the start of the drag, not from the last event, so no error builds up:
            // a window at 100 with the pointer at 500 goes to 120 when the pointer reaches 520.
            SDL_SetWindowPosition(d.window, d.dragWindowX + pointerX - d.dragPointerX,
                                  d.dragWindowY + pointerY - d.dragPointerY);
            return true;
        }
        case EventType::MouseUp:
            // Other buttons are swallowed during a drag but do not end it.
            if (event.button != MouseButton::Left) {
                return true;
            }
            d.EndDrag();
            return true;
        case EventType::MouseDown:
            return true;
        case EventType::FocusLost:
        case EventType::Minimised:
            // The drag ends, but false leaves the event for the caller to handle as usual.
            d.EndDrag();
            return false;
        default:
            return false;
    }
}

bool Window::IsDragging() const {
    return m_impl->dragging;
}

void Window::ToggleFullScreen() {
    Impl& d = *m_impl;
    if (d.window == nullptr) {
        return;
    }
    d.EndDrag();
    if (IsFullScreen()) {
        // Not every window system gives the window its place back by itself.
        if (SDL_SetWindowFullscreen(d.window, 0) == 0 && d.windowedWidth > 0) {
            SDL_SetWindowSize(d.window, d.windowedWidth, d.windowedHeight);
            SDL_SetWindowPosition(d.window, d.windowedX, d.windowedY);
        }
        return;
    }
    SDL_GetWindowSize(d.window, &d.windowedWidth, &d.windowedHeight);
    SDL_GetWindowPosition(d.window, &d.windowedX, &d.windowedY);
    SDL_SetWindowFullscreen(d.window, d.openedFullScreen ? SDL_WINDOW_FULLSCREEN
                                                         : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::SetCursorVisible(bool visible) {
    if (m_impl->video.IsStarted()) {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
}

} // namespace Platform

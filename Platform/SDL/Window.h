#pragma once
// The borderless render window.
#include "Platform/SDL/Displays.h"
#include "Platform/SDL/Event.h"

#include "Generic/ResultCodes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Platform {

struct WindowDesc {
    // Client size when windowed; a window larger than its display's usable area is made smaller,
    // keeping its aspect.
    std::int32_t width = 1024;
    std::int32_t height = 768;
    std::int32_t adapter = 0; // display ordinal the window opens on
    bool fullScreen = false;
    DisplayMode fullScreenMode; // the mode switched to in full screen; refresh 0 takes any
    bool openGL = true;         // the window carries an OpenGL surface for the device
};

// The largest size of the width:height aspect that fits in the area, never larger than asked
// for; at least 1 x 1.
void FitWindowSize(std::int32_t areaWidth, std::int32_t areaHeight, std::int32_t& width,
                   std::int32_t& height);

class Window {
public:
    static constexpr const char* Title = "8======D";
    // A windowed window has no frame: it is resized by dragging one of its corners, this many
    // pixels square.
    static constexpr int ResizeCorner = 16;
    static constexpr int MinimumWidth = 160;
    static constexpr int MinimumHeight = 90;

    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // S_OK, or E_FAIL with Error() saying why. A window already open is closed first.
    KResult Create(const WindowDesc& desc);
    void Destroy();
    bool IsOpen() const;
    const std::string& Error() const;

    // The SDL_Window, for the graphics device alone; null while closed.
    void* NativeHandle() const;
    std::uint32_t Id() const;
    bool IsFullScreen() const;

    void GetClientSize(std::int32_t& width, std::int32_t& height) const;
    void GetPosition(std::int32_t& x, std::int32_t& y) const;
    void MoveTo(std::int32_t x, std::int32_t y);
    void MoveBy(std::int32_t dx, std::int32_t dy);

    // Moving the window by any spot: after a left press nobody claimed, the window follows the
    // pointer until the button is released. TrackDrag takes every event first and returns true
    // for those the drag consumed.
    void BeginDrag();
    bool TrackDrag(const Event& event);
    bool IsDragging() const;

    void SetCursorVisible(bool visible);

    // Between windowed and full screen: a window opened full screen returns to its display mode,
    // one opened windowed covers its display in the desktop's mode. The device keeps its back
    // buffer, which is scaled into whatever the window is.
    void ToggleFullScreen();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Platform

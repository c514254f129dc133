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
    std::int32_t width = 1024; // client size when windowed
    std::int32_t height = 768;
    std::int32_t adapter = 0; // display ordinal the window opens on
    bool fullScreen = false;
    DisplayMode fullScreenMode; // the mode switched to in full screen; refresh 0 takes any
    bool openGL = true;         // the window carries an OpenGL surface for the device
};

class Window {
public:
    static constexpr const char* Title = "8======D";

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

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Platform

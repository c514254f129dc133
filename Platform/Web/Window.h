#pragma once
// The browser's render window: the page's canvas. The same role as the desktop's borderless
// window (Platform/SDL/Window.h) with what a page element can do: a size in pixels and the
// pointer's visibility. The page shows it scaled to fit and takes it to full screen on the
// viewer's request (browsers grant that only while handling the viewer's click); a page element
// does not move, so there is no drag.
#include "Generic/ResultCodes.h"

#include <cstdint>
#include <string>

namespace Platform {

class Window {
public:
    // S_OK, or E_FAIL with Error() saying why (no canvas on the page).
    KResult Create(std::int32_t width, std::int32_t height);
    const std::string& Error() const { return m_error; }

    // The canvas's CSS selector, which the device factory takes in place of a window.
    void* NativeHandle() const;
    bool IsFullScreen() const;
    // The canvas's drawing-buffer size in pixels.
    void GetClientSize(std::int32_t& width, std::int32_t& height) const;
    // The pointer over the canvas (development mode shows it).
    void SetCursorVisible(bool visible);

private:
    std::string m_error;
};

} // namespace Platform

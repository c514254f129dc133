#pragma once
// Where the back buffer lands in a window of another size: scaled to fit, keeping its own aspect,
// centred, with black bars beside or above and below it. Presenting draws it there, and pointer
// positions in the window are taken back through the same area into back-buffer pixels.
#include <cstdint>

namespace Platform {

struct PresentArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The area of a window (in any unit: pixels of the drawable, or the window's own coordinates) that
// a back buffer of that size fills. Empty when either size is.
PresentArea FitBackBuffer(std::int32_t windowWidth, std::int32_t windowHeight,
                          std::int32_t bufferWidth, std::int32_t bufferHeight);

// The back-buffer pixel under a point of the window, for the area the buffer was fitted into;
// points on the bars lie outside the buffer (negative, or past its size). Unchanged for an
// empty area.
void WindowToBackBuffer(const PresentArea& area, std::int32_t bufferWidth,
                        std::int32_t bufferHeight, std::int32_t& x, std::int32_t& y);

} // namespace Platform

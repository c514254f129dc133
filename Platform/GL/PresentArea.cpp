/*
 * Fits a buffer's aspect into a window by shrinking one side, and maps window points back through
 * the resulting area. The point must be in the same units as the window size that was fitted.
 */
#include "Platform/GL/PresentArea.h"

#include <cmath>

namespace Platform {

PresentArea FitBackBuffer(std::int32_t windowWidth, std::int32_t windowHeight,
                          std::int32_t bufferWidth, std::int32_t bufferHeight) {
    PresentArea area;
    if (windowWidth <= 0 || windowHeight <= 0 || bufferWidth <= 0 || bufferHeight <= 0) {
        return area;
    }
    // Compared as products so that equal aspects give the whole window exactly.
    const std::int64_t wide = static_cast<std::int64_t>(windowWidth) * bufferHeight;
    const std::int64_t tall = static_cast<std::int64_t>(windowHeight) * bufferWidth;
    // The window is at least as wide in aspect as the buffer, so the height fills it. For a 1000 x
    // 500 window and a 400 x 300 buffer, 300000 >= 200000: the width is 667 and x is 166, the odd
    // pixel going to the right bar.
    if (wide >= tall) {
        area.height = windowHeight;
        area.width = static_cast<std::int32_t>(
            std::llround(static_cast<double>(tall) / static_cast<double>(bufferHeight)));
        area.x = (windowWidth - area.width) / 2;
    } else {
        area.width = windowWidth;
        area.height = static_cast<std::int32_t>(
            std::llround(static_cast<double>(wide) / static_cast<double>(bufferWidth)));
        area.y = (windowHeight - area.height) / 2;
    }
    return area;
}

void WindowToBackBuffer(const PresentArea& area, std::int32_t bufferWidth,
                        std::int32_t bufferHeight, std::int32_t& x, std::int32_t& y) {
    if (area.width <= 0 || area.height <= 0) {
        return;
    }
    // Through pixel centres, so that equal sizes map every pixel onto itself.
    const double bx = (x - area.x + 0.5) * bufferWidth / area.width;
    const double by = (y - area.y + 0.5) * bufferHeight / area.height;
    // A bare cast would truncate towards zero and turn -0.4, on the bar, into pixel 0; floor gives
    // -1.
    x = static_cast<std::int32_t>(std::floor(bx));
    y = static_cast<std::int32_t>(std::floor(by));
}

} // namespace Platform

/*
 * Treats the page's canvas, found by kCanvasSelector, as the render window. Create does not make
 * the element; it checks that it is there and sets its drawing-buffer size. Only the text of a
 * failure is kept: size and full-screen state are asked of the browser at each call, so nothing
 * here goes stale.
 */
#include "Platform/Web/Window.h"

#include "Platform/Web/CanvasContext.h"

#include <emscripten/html5.h>

// The page's side, in Platform/Web/Page.js.
extern "C" void kvt_page_cursor(const char* selector, int visible);

namespace Platform {

KResult Window::Create(std::int32_t width, std::int32_t height) {
    double cssWidth = 0.0;
    double cssHeight = 0.0;
    if (emscripten_get_element_css_size(kCanvasSelector, &cssWidth, &cssHeight) !=
        EMSCRIPTEN_RESULT_SUCCESS) {
        m_error = std::string("The page has no canvas ") + kCanvasSelector + ".";
        return E_FAIL;
    }
    if (width <= 0 || height <= 0 ||
        emscripten_set_canvas_element_size(kCanvasSelector, width, height) !=
            EMSCRIPTEN_RESULT_SUCCESS) {
        m_error = "The canvas cannot be made " + std::to_string(width) + " x " +
                  std::to_string(height) + " pixels.";
        return E_FAIL;
    }
    return S_OK;
}

void* Window::NativeHandle() const {
    // The cast only fits the void* interface: the caller gets constant text, to be neither written
    // to nor freed.
    return const_cast<char*>(kCanvasSelector);
}

bool Window::IsFullScreen() const {
    EmscriptenFullscreenChangeEvent status{};
    return emscripten_get_fullscreen_status(&status) == EMSCRIPTEN_RESULT_SUCCESS &&
           status.isFullscreen;
}

void Window::GetClientSize(std::int32_t& width, std::int32_t& height) const {
    int canvasWidth = 0;
    int canvasHeight = 0;
    emscripten_get_canvas_element_size(kCanvasSelector, &canvasWidth, &canvasHeight);
    width = canvasWidth;
    height = canvasHeight;
}

void Window::SetCursorVisible(bool visible) {
    kvt_page_cursor(kCanvasSelector, visible ? 1 : 0);
}

} // namespace Platform

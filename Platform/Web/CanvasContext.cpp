#include "Platform/Web/CanvasContext.h"

#include <emscripten/html5.h>

#include <string>

namespace Platform {
namespace {

class CanvasContext final : public GLContext {
public:
    CanvasContext(std::string selector, bool presents)
        : m_selector(std::move(selector)), m_presents(presents) {}
    ~CanvasContext() override {
        if (m_context > 0) {
            emscripten_webgl_make_context_current(0);
            emscripten_webgl_destroy_context(m_context);
        }
    }
    CanvasContext(const CanvasContext&) = delete;
    CanvasContext& operator=(const CanvasContext&) = delete;

    bool Open() {
        EmscriptenWebGLContextAttributes attributes;
        emscripten_webgl_init_context_attributes(&attributes);
        attributes.majorVersion = 2;
        attributes.minorVersion = 0;
        // The canvas is the window: opaque, and without depth, stencil or multisampling, which
        // live with the device's own back buffer as they do on the desktop.
        attributes.alpha = EM_FALSE;
        attributes.depth = EM_FALSE;
        attributes.stencil = EM_FALSE;
        attributes.antialias = EM_FALSE;
        attributes.premultipliedAlpha = EM_FALSE;
        // Frames are read from the device's own back buffer, never from the canvas; and Chromium
        // refuses every blit into a preserved drawing buffer after the first frame it shows.
        attributes.preserveDrawingBuffer = EM_FALSE;
        attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
        attributes.failIfMajorPerformanceCaveat = EM_FALSE;
        // Extensions are asked for by name where the device uses them.
        attributes.enableExtensionsByDefault = EM_TRUE;
        m_context = emscripten_webgl_create_context(m_selector.c_str(), &attributes);
        return m_context > 0 && MakeCurrent();
    }

    bool MakeCurrent() override {
        return emscripten_webgl_make_context_current(m_context) == EMSCRIPTEN_RESULT_SUCCESS;
    }
    // The browser shows what was drawn when the frame's callback returns.
    void SwapBuffers() override {}
    bool HasWindow() const override { return m_presents; }
    void GetDrawableSize(int& width, int& height) const override {
        width = 0;
        height = 0;
        if (m_presents) {
            emscripten_get_canvas_element_size(m_selector.c_str(), &width, &height);
        }
    }
    // A page has no exclusive full-screen mode that hiding it could take away.
    bool IsUnusable(bool) const override { return false; }
    // The canvas's size is the page's (Platform/Web/Window) and its frames come at the browser's
    // own rate, so there is nothing to switch here.
    void ApplyPresentParameters(const PresentParameters&) override {}

private:
    std::string m_selector;
    bool m_presents;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE m_context = 0;
};

} // namespace

// The browser chooses its own rasteriser.
void SelectSoftwareRasteriser() {}

std::unique_ptr<GLContext> CreateCanvasContext(const char* canvasSelector, bool presents) {
    auto context = std::make_unique<CanvasContext>(
        canvasSelector != nullptr ? canvasSelector : kCanvasSelector, presents);
    if (!context->Open()) {
        return nullptr;
    }
    return context;
}

} // namespace Platform

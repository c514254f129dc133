#pragma once
// A GL context the device draws with: headless (EGL surfaceless) or on an SDL window.
// Internal to the platform layer.
#include <cstdint>
#include <memory>

#include "Platform/GL/DeviceTypes.h"

namespace Platform {

class GLContext {
public:
    virtual ~GLContext() = default;
    virtual bool MakeCurrent() = 0;
    // Shows the default framebuffer; nothing for a headless context.
    virtual void SwapBuffers() = 0;
    virtual bool HasWindow() const = 0;
    // Size in pixels of the window's drawable; 0 x 0 without a window.
    virtual void GetDrawableSize(int& width, int& height) const = 0;
    // A full-screen device cannot be used while its window is minimised, hidden or off any display.
    virtual bool IsUnusable(bool fullScreen) const = 0;
    // Window mode, size and swap interval of the presentation parameters.
    virtual void ApplyPresentParameters(const PresentParameters& parameters) = 0;
};

// Chooses the software rasteriser for contexts made after this call.
void SelectSoftwareRasteriser();

std::unique_ptr<GLContext> CreateEglSurfacelessContext();
std::unique_ptr<GLContext> CreateSdlWindowContext(void* sdlWindow);
// The browser's WebGL 2 context on the canvas of that CSS selector (null: the page's own canvas),
// Platform/Web. It presents into the canvas, or (presents false) only carries an offscreen back
// buffer, as the headless context does.
std::unique_ptr<GLContext> CreateCanvasContext(const char* canvasSelector, bool presents);

} // namespace Platform

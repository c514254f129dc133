#pragma once
// The device's GL context in the browser: WebGL 2 on the page's canvas. Internal to the platform
// layer; the device factory makes it (Platform/GL/GLContext.h).
#include "Platform/GL/GLContext.h"

namespace Platform {

// The CSS selector of the canvas the production draws on.
constexpr const char* kCanvasSelector = "#canvas";

} // namespace Platform

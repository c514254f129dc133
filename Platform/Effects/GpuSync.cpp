#include "Platform/Effects/GpuSync.h"

#include "Platform/GL/GLApi.h"

namespace Platform {

void WaitForGpu() {
#ifdef __EMSCRIPTEN__
    // A browser's finish only flushes; reading a pixel back is what waits for the drawing.
    GLubyte pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
#else
    glFinish();
#endif
}

} // namespace Platform

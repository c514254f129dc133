/*
 * Blocks the caller in glFinish, which needs a current context.
 */
#include "Platform/Effects/GpuSync.h"

#include <epoxy/gl.h>

namespace Platform {

void WaitForGpu() {
    glFinish();
}

} // namespace Platform

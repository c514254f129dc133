#include "Platform/Effects/GpuSync.h"

#include "Platform/GL/GLApi.h"

namespace Platform {

void WaitForGpu() {
    glFinish();
}

} // namespace Platform

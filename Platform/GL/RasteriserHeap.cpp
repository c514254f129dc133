#include "Platform/GL/RasteriserHeap.h"

#include <malloc.h>

namespace Platform {

bool KeepHeapForRasteriser() {
    return mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptHeapTopBytes)) == 1;
}

} // namespace Platform

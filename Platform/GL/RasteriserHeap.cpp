#include "Platform/GL/RasteriserHeap.h"

// Any header of the C library tells whether it is glibc.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Platform {

bool SetUpHeapForRasteriser() {
#if defined(__GLIBC__)
    // Large blocks (the driver's buffers and render targets) from the system and back to it when
    // freed. glibc would otherwise raise this threshold at the first large free, which a device
    // loss makes by the tens of megabytes, and keep what every later reset frees in its heap.
    constexpr int kLargeBlockBytes = 128 * 1024;
    // Pinning that threshold also pins the trim threshold, at 128 KB. llvmpipe frees the geometry
    // it binned for a frame, some 20 MB in 64 KB blocks, as it starts the next one, and
    // allocates as much again while that frame is drawn: glibc then gave the top of its heap back
    // to the kernel every frame and grew it anew, with page faults and zeroed pages on the thread
    // that draws (8 of the 25 ms of the opening's frames at 1280 x 720). Up to this much stays
    // free at the top for the next frame; peak memory is what the busiest frame needs either
    // way, and a reset still gives everything back (malloc_trim).
    constexpr int kKeptHeapTopBytes = 128 << 20;
    const bool pinned = mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes) == 1;
    const bool kept = mallopt(M_TRIM_THRESHOLD, kKeptHeapTopBytes) == 1;
    return pinned && kept;
#else
    return false;
#endif
}

} // namespace Platform

#pragma once
// The C heap as the software rasteriser needs it. llvmpipe frees the geometry it binned for a
// frame, some 20 MB, as it starts the next one, and allocates as much again while that frame is
// drawn. With its mmap threshold pinned, glibc gives the top of its heap back to the kernel
// whenever more than 128 KB lie free there, so every frame grew the heap anew: page faults and
// zeroed pages on the thread that draws, 8 of the 25 ms of the opening's frames at 1280 x 720.

namespace Platform {

// The heap keeps up to kKeptHeapTopBytes free at its top instead of returning them: what one
// frame frees, the next one reuses. Peak memory is what the busiest frame needs either way.
// Call once, at the start of the program.
constexpr unsigned long kKeptHeapTopBytes = 128ul << 20;
bool KeepHeapForRasteriser();

} // namespace Platform

#pragma once
// The software rasteriser under an address-space limit (ulimit -v). Each of its threads
// reserves a large share of the address space when its context is made, and what fails to
// reserve crashes or hangs inside the driver, out of the program's reach. So the thread count
// is chosen before the first context, to fit.
#include <cstdint>
#include <string>

namespace Platform {

struct sRasteriserFit {
    // The threads the rasteriser is to run on: 0 when even one does not fit.
    int threads = 0;
    // The threads it would have run on without the limit.
    int wanted = 0;
    // The limit, and what `threads` (or one thread, when none fits) need of it; 0 for no limit.
    std::uint64_t limitBytes = 0;
    std::uint64_t neededBytes = 0;

    bool Fits() const { return threads > 0; }
    bool Limited() const { return threads < wanted; }
};

// This process's address-space limit (RLIMIT_AS) in bytes; 0 for none.
std::uint64_t AddressSpaceLimit();
// Measured on Mesa 22.3's llvmpipe, with room to spare: about 700 MB for the program with its
// media and one thread, 24 bytes for every pixel of the picture, and 170 MB for every thread.
std::uint64_t RasteriserAddressSpace(int threads, std::uint64_t pixels);
// The most threads, up to `wanted`, whose needs fit `limitBytes` (0: no limit).
sRasteriserFit FitRasteriser(std::uint64_t limitBytes, int wanted, std::uint64_t pixels);
// The same for this process: its RLIMIT_AS, and LP_NUM_THREADS (else one thread for each core it
// may use, as the rasteriser itself chooses); LP_NUM_THREADS is set when fewer threads must do.
// Call before the first context is made.
sRasteriserFit FitRasteriserToAddressSpace(std::uint64_t pixels);
// What a fit says to the user: why the run cannot go on, or which thread count the limit left.
std::string DescribeRasteriserFit(const sRasteriserFit& fit);

} // namespace Platform

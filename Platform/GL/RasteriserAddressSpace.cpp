/*
 * Chooses how many threads the software rasteriser gets under the process's address-space limit.
 * FitRasteriserToAddressSpace reads the limit and the wanted count, has FitRasteriser lower the
 * count until the estimate fits, and passes a lowered count on through LP_NUM_THREADS.
 * DescribeRasteriserFit words the same result, and is empty when nothing was limited.
 */
#include "Platform/GL/RasteriserAddressSpace.h"

#include "Platform/GL/RasteriserCores.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Platform {
namespace {

constexpr std::uint64_t kMegabyte = 1024 * 1024;
constexpr std::uint64_t kProgramBytes = 700 * kMegabyte;
constexpr std::uint64_t kBytesPerPixel = 24;
constexpr std::uint64_t kBytesPerThread = 170 * kMegabyte;
// The rasteriser starts at most this many threads, however many cores there are.
constexpr int kMostThreads = 16;

int ThreadsWithoutLimit() {
    if (const char* given = std::getenv("LP_NUM_THREADS"); given != nullptr && *given != '\0') {
        char* end = nullptr;
        const long threads = std::strtol(given, &end, 10);
        // The whole text must be a number of at least 1; "8x" or "0" falls back to the core count.
        if (end != given && *end == '\0' && threads >= 1) {
            return static_cast<int>(std::min<long>(threads, kMostThreads));
        }
    }
    return std::clamp(CoresAvailable(), 1, kMostThreads);
}

// Rounded up, so a single byte over shows as the next megabyte.
std::string Megabytes(std::uint64_t bytes) {
    return std::to_string((bytes + kMegabyte - 1) / kMegabyte) + " MB";
}

} // namespace

std::uint64_t AddressSpaceLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 0;
    }
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

std::uint64_t RasteriserAddressSpace(int threads, std::uint64_t pixels) {
    return kProgramBytes + kBytesPerPixel * pixels +
           kBytesPerThread * static_cast<std::uint64_t>(std::max(threads, 1));
}

sRasteriserFit FitRasteriser(std::uint64_t limitBytes, int wanted, std::uint64_t pixels) {
    sRasteriserFit fit;
    fit.wanted = std::max(wanted, 1);
    fit.limitBytes = limitBytes;
    fit.threads = fit.wanted;
    if (limitBytes == 0) {
        return fit;
    }
    // With a limit of 2000 MB and 1280 x 720 pixels (about 21 MB), 8 threads need 2081 MB and 7
    // need 1911 MB, so 7 remain. The count can reach 0, which Fits() reports.
    while (fit.threads > 0 && RasteriserAddressSpace(fit.threads, pixels) > limitBytes) {
        --fit.threads;
    }
    // The estimate for one thread when none fits, so that the message can name the least that is
    // needed.
    fit.neededBytes = RasteriserAddressSpace(std::max(fit.threads, 1), pixels);
    return fit;
}

sRasteriserFit FitRasteriserToAddressSpace(std::uint64_t pixels) {
    const sRasteriserFit fit = FitRasteriser(AddressSpaceLimit(), ThreadsWithoutLimit(), pixels);
    // When not even one thread fits, the environment stays as it was.
    if (fit.Fits() && fit.Limited()) {
        setenv("LP_NUM_THREADS", std::to_string(fit.threads).c_str(), 1);
    }
    return fit;
}

std::string DescribeRasteriserFit(const sRasteriserFit& fit) {
    if (!fit.Fits()) {
        return "the address-space limit (ulimit -v) of " + Megabytes(fit.limitBytes) +
               " is too small: the software rasteriser needs about " + Megabytes(fit.neededBytes) +
               " for this picture on one thread";
    }
    if (fit.Limited()) {
        return "the address-space limit (ulimit -v) of " + Megabytes(fit.limitBytes) +
               " leaves room for " + std::to_string(fit.threads) + " of " +
               std::to_string(fit.wanted) + " rasteriser threads";
    }
    return {};
}

} // namespace Platform

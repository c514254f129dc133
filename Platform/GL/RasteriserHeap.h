#pragma once
// The C heap as the program needs it beside the software rasteriser.

namespace Platform {

// Call once, at the start of the program, before any thread allocates. False when the C library
// refused a setting (or is not glibc, whose defaults then stay).
bool SetUpHeapForRasteriser();

} // namespace Platform

#pragma once
// A small machine on a big one: the run keeps to a few of the cores it may use, and the software
// rasteriser starts one thread for each of them, as it would on a machine with only those cores.
// A thread count alone would not do: with every core still open to it, the program's own thread
// and the driver's would not compete for the cores the way they do on the small machine.

namespace Platform {

// The cores this process may run on (its affinity), at least one.
int CoresAvailable();
// Restricts this process to the first `cores` of the cores it may run on and sets
// LP_NUM_THREADS to that count; call before the first context is made. The cores it kept: fewer
// than asked when the process may use fewer, 0 when it could not be restricted.
int KeepToCores(int cores);

} // namespace Platform

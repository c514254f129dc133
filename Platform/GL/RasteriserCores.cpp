/*
 * Reads and narrows the process's CPU affinity, and keeps LP_NUM_THREADS in step with the cores
 * left.
 */
#include "Platform/GL/RasteriserCores.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <string>

namespace Platform {

int CoresAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    // sysconf gives -1 on failure, which becomes 1.
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

int KeepToCores(int cores) {
    if (cores < 1) {
        return 0;
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) {
        return 0;
    }
    cpu_set_t kept;
    CPU_ZERO(&kept);
    int count = 0;
    // Takes the lowest-numbered allowed cores: of 2, 3 and 6, asking for two keeps 2 and 3.
    for (int cpu = 0; cpu < CPU_SETSIZE && count < cores; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &kept);
            ++count;
        }
    }
    // The threads made from here on, the rasteriser's among them, inherit the set.
    if (count == 0 || sched_setaffinity(0, sizeof(kept), &kept) != 0) {
        return 0;
    }
    // Set only once the affinity holds, so a refused restriction leaves the variable untouched.
    setenv("LP_NUM_THREADS", std::to_string(count).c_str(), 1);
    return count;
}

} // namespace Platform

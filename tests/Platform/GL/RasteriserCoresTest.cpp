#include "Platform/GL/RasteriserCores.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

int AllowedCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 0;
}

// Each case runs in a child of its own: keeping to cores cannot be undone for the rest of the
// test program's threads, and the environment is the process's.
void KeepAndCheck(int asked, int kept) {
    const int got = Platform::KeepToCores(asked);
    if (got != kept) {
        std::_Exit(1);
    }
    const char* threads = std::getenv("LP_NUM_THREADS");
    if (kept > 0 && (threads == nullptr || std::strtol(threads, nullptr, 10) != kept)) {
        std::_Exit(2);
    }
    // A thread started afterwards, as the rasteriser's are, keeps to the same cores.
    int seen = 0;
    std::thread([&] { seen = AllowedCores(); }).join();
    if (kept > 0 && seen != kept) {
        std::_Exit(3);
    }
    std::_Exit(0);
}

TEST(RasteriserCoresTest, TheRunAndItsLaterThreadsKeepToTheCoresAsked) {
    const int allowed = AllowedCores();
    ASSERT_GT(allowed, 0);
    struct Case {
        int asked;
        int kept;
    };
    const Case cases[] = {{1, 1}, {allowed, allowed}, {allowed + 1, allowed}, {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EXIT(KeepAndCheck(c.asked, c.kept), testing::ExitedWithCode(0), "")
            << c.asked << " cores asked of " << allowed;
    }
}

} // namespace

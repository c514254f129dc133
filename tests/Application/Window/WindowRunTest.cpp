/*
 * Runs the program inside the test process with a small window while a second thread sends Escape,
 * then checks the exit status and that the log opens and closes its session. The log lock is held
 * throughout.
 */
#include "Application/CKProgram.h"
#include "tests/Application/Program/ProgramTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(WindowRunTest, EscapeEndsARunWithAWindowAndTheLogClosesItsSession) {
    kvt_test::LogLock lock;
    std::atomic<bool> finished{false};
    // Escape arrives once the run is under way; SDL's queue takes events from any thread.
    std::thread user([&] {
        // Each round sleeps first, so the earliest Escape (i = 15) comes after about 1.6 s; it is
        // then repeated every 100 ms, for 10 s at most.
        for (int i = 0; i < 100 && !finished; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (i >= 15 && SDL_WasInit(SDL_INIT_EVENTS)) {
                SDL_Event key{};
                key.type = SDL_KEYUP;
                key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
                key.key.keysym.sym = SDLK_ESCAPE;
                SDL_PushEvent(&key);
            }
        }
    });
    const char* argv[] = {"kvt", "--no-launcher", "--windowed", "--size", "320x240", "--dev"};
    const int status = RunKvt(6, argv);
    // Lets the thread leave its loop at the next round instead of running out all 100.
    finished = true;
    user.join();
    EXPECT_EQ(status, 0);

    bool mark = false;
    const auto lines = kvt_test::LogLines(kvt_test::ReadFile(kvt_test::InProcessLog()), &mark);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines.front().find(" New Logging Session started"), std::string::npos);
    EXPECT_NE(lines.back().find(" Logging Session has ended"), std::string::npos);
}

} // namespace

// A box on the screen waits for its OK button in a loop of its own; SIGTERM and SIGINT must end
// the program all the same, also once SDL has put its own handlers in (they only queue a quit).
#include "Platform/SDL/MessageBox.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The child's status once it ended, or -1 when it was still there after the wait.
int WaitFor(pid_t child, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(child, &status, WNOHANG) == child) {
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

class MessageBoxSignal : public ::testing::TestWithParam<int> {};

TEST_P(MessageBoxSignal, EndsTheProgramWhileTheBoxIsUp) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            _exit(3);
        }
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1) {
            _exit(4);
        }
        Platform::ShowErrorMessage("kvt", "A box nobody closes.");
        _exit(0); // only when the box was closed, which nobody does here
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child could not start SDL's video";
    close(ready[0]);
    // Time for the box to be mapped: the signal must meet the box, not the way to it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(kill(child, GetParam()), 0);
    const int status = WaitFor(child, std::chrono::seconds(10));
    ASSERT_NE(status, -1) << "the box kept the program alive";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam());
}

INSTANTIATE_TEST_SUITE_P(StopSignals, MessageBoxSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

} // namespace

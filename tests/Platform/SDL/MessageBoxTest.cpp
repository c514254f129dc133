/*
 * Runs ShowErrorMessage in a child process with both display variables removed, so the test
 * program keeps its own environment, and expects false, exit code 0 and the text on standard
 * error.
 */
#include "Platform/SDL/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(MessageBoxTest, WithoutADisplayTheMessageGoesToStandardErrorAndTheRunGoesOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            const bool shown = Platform::ShowErrorMessage(
                "Logfile error", "Could not create requested logfile!\nLogging disabled.");
            std::exit(shown ? 1 : 0);
        },
        ::testing::ExitedWithCode(0),
        "Logfile error: Could not create requested logfile!\nLogging disabled.");
}

} // namespace

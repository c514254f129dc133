#include "Platform/GL/RuntimeLibraries.h"

#include <gtest/gtest.h>

namespace {

TEST(RuntimeLibraries, ALibraryTheLoaderFindsIsNoProblem) {
    EXPECT_EQ(Platform::RuntimeLibraryProblem({"libc.so.6", "libc6"}), "");
    // The test machine has the graphics stack that every rendering test here uses.
    EXPECT_EQ(Platform::GraphicsLibraryProblem(true), "");
}

TEST(RuntimeLibraries, AMissingLibraryIsNamedWithItsPackageAndTheLoadersReason) {
    const std::string problem =
        Platform::RuntimeLibraryProblem({"libkvt-absent.so.1", "libkvt-absent1"});
    EXPECT_EQ(problem.rfind("cannot load libkvt-absent.so.1 (Debian package libkvt-absent1): ", 0),
              0u)
        << problem;
    EXPECT_NE(problem.find("No such file"), std::string::npos) << problem;
}

} // namespace

/*
 * Checks that the program's folder is found with a trailing slash, and that backslashed wide paths
 * become UTF-8 paths with forward slashes, placed under that folder unless they are absolute.
 */
#include "Generic/FilePath.h"
#include "Generic/CKWString.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(FilePathTest, ExecutableDirectoryIsTheTestBinarysFolder) {
    const std::string folder = ExecutableDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // Both sides are made canonical, so symbolic links or the trailing slash cannot make equal
    // folders differ.
    EXPECT_EQ(std::filesystem::canonical(folder),
              std::filesystem::canonical(std::filesystem::path(KVT_BINARY_DIR) / "tests"));
}

TEST(FilePathTest, NativeAndMediaPaths) {
    EXPECT_EQ(ToNativePath(u"shaders\\fxPostProcessing.fx"), "shaders/fxPostProcessing.fx");
    EXPECT_EQ(ToNativePath(CKWString(u"tags\\t\u00E9g.bin")), "tags/t\xC3\xA9g.bin");
    EXPECT_EQ(ToNativePath(u"already/native"), "already/native");
    EXPECT_EQ(ResolveMediaPath(u"data\\beat.dat"), ExecutableDirectory() + "data/beat.dat");
    EXPECT_EQ(ResolveMediaPath(CKWString(u"/abs/file.mp3")), "/abs/file.mp3");
}

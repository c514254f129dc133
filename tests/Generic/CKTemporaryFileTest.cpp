/*
 * Checks files that are built under a temporary name beside their destination and take its place
 * only on Commit. The tests create such files in a folder of their own, then commit, abandon or
 * remove them, and compare the folder's names and the target's contents. Create has to succeed
 * before the path and descriptor are used, and until Commit succeeds the old target must stay
 * unchanged.
 */
#include "Generic/CKTemporaryFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct CKTemporaryFileTest : ::testing::Test {
    fs::path folder;
    void SetUp() override {
        folder = fs::temp_directory_path() / ("kvt_temporary_" + std::to_string(::getpid()));
        // Process ids are reused, so a folder left by a run that ended early is cleared first.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    // The names in the folder.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // The order of entries is unspecified, so the tests compare only the number of names or a
        // list of one.
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    std::string Read(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void Write(const fs::path& path, const std::string& text) const {
        std::ofstream(path, std::ios::binary) << text;
    }
};

TEST_F(CKTemporaryFileTest, TheFileTakesItsPlaceOnlyWhenWhole) {
    const fs::path target = folder / "shot.png";
    Write(target, "old");
    CKTemporaryFile file;
    std::string error;
    ASSERT_TRUE(file.Create(target.string(), error)) << error;
    EXPECT_EQ(fs::path(file.Path()).parent_path(), folder);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(fs::path(file.Path()).filename().string().rfind(".shot.kvt-", 0), 0u);
    EXPECT_EQ(fs::path(file.Path()).extension(), ".png");
    // Goes straight to the descriptor, with no stream buffer to flush before Commit.
    ASSERT_EQ(::write(file.Fd(), "new", 3), 3);
    // Until it is put in place the old file is as it was.
    EXPECT_EQ(Read(target), "old");
    EXPECT_TRUE(file.Commit(error)) << error;
    EXPECT_EQ(Read(target), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"shot.png"});
}

TEST_F(CKTemporaryFileTest, WhatIsNotPutInPlaceIsRemovedHoweverTheRunEnds) {
    const fs::path target = folder / "frame.png";
    Write(target, "old");
    {
        CKTemporaryFile abandoned;
        std::string error;
        ASSERT_TRUE(abandoned.Create(target.string(), error)) << error;
        // The old target and the unfinished file beside it. Leaving the scope without Commit must
        // remove the second.
        EXPECT_EQ(Names().size(), 2u);
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"frame.png"});
    // A signal that ends the run removes every file still unfinished, and the objects that
    // made them find nothing left to remove.
    CKTemporaryFile first, second;
    std::string error;
    ASSERT_TRUE(first.Create(target.string(), error)) << error;
    ASSERT_TRUE(second.Create((folder / "sound.wav").string(), error)) << error;
    // The old frame.png and two temporary files; sound.wav itself does not exist yet.
    EXPECT_EQ(Names().size(), 3u);
    CKTemporaryFile::RemoveAllNow();
    EXPECT_EQ(Names(), std::vector<std::string>{"frame.png"});
    // Removing a file that is already gone counts as success.
    EXPECT_TRUE(first.Remove(error)) << error;
    EXPECT_EQ(Read(target), "old");
}

TEST_F(CKTemporaryFileTest, FailuresNameThePathAndTheReason) {
    CKTemporaryFile file;
    std::string error;
    const std::string nowhere = (folder / "missing" / "x.png").string();
    EXPECT_FALSE(file.Create(nowhere, error));
    EXPECT_EQ(error, "cannot make a file beside " + nowhere + ": No such file or directory");
    // A destination that became a folder meanwhile: the finished file cannot take its place.
    const fs::path target = folder / "taken";
    ASSERT_TRUE(file.Create(target.string(), error)) << error;
    // A plain file cannot be renamed over a folder, so Commit must fail here.
    fs::create_directories(target / "inside");
    EXPECT_FALSE(file.Commit(error));
    // Only the start is compared, since the reason after it is the system's own wording.
    EXPECT_EQ(error.rfind("cannot put in place " + target.string() + ": ", 0), 0u) << error;
    // The object is still alive here, so the failed Commit itself must have removed the temporary
    // file.
    EXPECT_EQ(Names(), std::vector<std::string>{"taken"});
}

} // namespace

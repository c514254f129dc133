// Whole binary files, written all at once: a file is replaced only by a whole new one.
#include "Timeline/BinaryFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives a test its own folder, named after the process and the test so that parallel runs don't
// meet, and deletes it with its contents afterwards.
class BinaryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() /
                   ("kvt_binary_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }
    std::string Path(const char* name) const { return (m_folder / name).string(); }
    std::vector<std::uint8_t> Read(const char* name) const {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(ReadBinaryFile(Path(name), &bytes));
        return bytes;
    }
    std::size_t Entries() const {
        // Counts whatever lies directly in the folder, so a leftover temporary file shows whatever
        // its name is.
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_folder))
            ++count;
        return count;
    }
    fs::path m_folder;
};

TEST_F(BinaryFileTest, ReplacesAFileWholeAndKeepsItsMode) {
    // The second content is shorter than the first, so a byte left over from the old file would
    // show.
    const std::vector<std::uint8_t> first = {1, 2, 3}, second = {9, 8};
    ASSERT_TRUE(WriteBinaryFile(Path("a.dat"), first));
    EXPECT_EQ(Read("a.dat"), first);
    // Changed between the two writes: a newly made replacement would come with the default mode
    // unless 0640 is carried over.
    ASSERT_EQ(::chmod(Path("a.dat").c_str(), 0640), 0);
    ASSERT_TRUE(WriteBinaryFile(Path("a.dat"), second));
    EXPECT_EQ(Read("a.dat"), second);
    struct stat info {};
    ASSERT_EQ(::stat(Path("a.dat").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    ASSERT_TRUE(WriteBinaryFile(Path("empty.dat"), {}));
    EXPECT_TRUE(Read("empty.dat").empty());
    EXPECT_EQ(Entries(), 2u); // no temporary file stays behind
}

TEST_F(BinaryFileTest, ALinkIsWrittenThrough) {
    ASSERT_TRUE(WriteBinaryFile(Path("target.dat"), {1}));
    fs::create_symlink(m_folder / "target.dat", m_folder / "link.dat");
    // Renaming a new file over the link's own path would turn the link into a plain file; the
    // target must get the bytes instead.
    ASSERT_TRUE(WriteBinaryFile(Path("link.dat"), {7, 7}));
    EXPECT_TRUE(fs::is_symlink(m_folder / "link.dat"));
    EXPECT_EQ(Read("target.dat"), (std::vector<std::uint8_t>{7, 7}));
}

TEST_F(BinaryFileTest, AFailedWriteSaysWhyAndLeavesEverythingAsItWas) {
    fs::create_directory(m_folder / "folder.dat");
    // Cleared first, so a value left by an earlier call can't pass for the reason.
    errno = 0;
    EXPECT_FALSE(WriteBinaryFile(Path("folder.dat"), {1, 2}));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(fs::is_directory(m_folder / "folder.dat"));
    errno = 0;
    EXPECT_FALSE(WriteBinaryFile(Path("missing/x.dat"), {1, 2}));
    EXPECT_EQ(errno, ENOENT);
    // Just folder.dat is left: neither a temporary file nor the missing folder has been created.
    EXPECT_EQ(Entries(), 1u);
}

} // namespace

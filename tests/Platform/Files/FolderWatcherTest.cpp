/*
 * Checks which changed files a FolderWatcher reports, using real folders on disk. The fixture
 * gives each test a new temporary folder with two subfolders and removes it afterwards. A test
 * watches a folder under a label, changes files, then collects names with TakeSettled or TakeAll;
 * they come back as label/file, not as full paths.
 */
#include "Platform/Files/FolderWatcher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using Platform::FolderWatcher;
using namespace std::chrono_literals;

class FolderWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the real name over the X characters, so this has to be a writable array.
        char pattern[] = "/tmp/kvt_watch_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        std::filesystem::create_directory(m_root + "/shaders");
        std::filesystem::create_directory(m_root + "/other");
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    void Write(const std::string& relative, const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the text is written out
        // before Write returns.
        std::ofstream(m_root + "/" + relative, std::ios::binary) << text;
    }

    std::string m_root;
};

TEST_F(FolderWatcherTest, SeveralWritesOfOneSaveAreHandedOutOnceWhenSettled) {
    FolderWatcher watcher;
    ASSERT_TRUE(watcher.Watch(m_root + "/shaders", "shaders"));
    for (int i = 0; i < 3; ++i) {
        Write("shaders/a.fx", "pass " + std::to_string(i));
    }
    Write("shaders/b.fx", "b");
    // Time is passed in, not waited for: one second later on this clock both files count as
    // settled, and the three writes of a.fx give one entry.
    const auto start = FolderWatcher::Clock::now();
    // Read at once: too fresh to hand out.
    EXPECT_TRUE(watcher.TakeSettled(start).empty());
    const std::vector<std::string> settled = watcher.TakeSettled(start + 1s);
    EXPECT_EQ(settled, (std::vector<std::string>{"shaders/a.fx", "shaders/b.fx"}));
    EXPECT_TRUE(watcher.TakeSettled(start + 2s).empty());
}

TEST_F(FolderWatcherTest, AFileRenamedIntoTheFolderCounts) {
    FolderWatcher watcher;
    ASSERT_TRUE(watcher.Watch(m_root + "/shaders", "shaders"));
    Write("other/new.fx", "x");
    std::filesystem::rename(m_root + "/other/new.fx", m_root + "/shaders/a.fx");
    // The file is reported under its new name, though its text was written in a folder that is not
    // watched.
    EXPECT_EQ(watcher.TakeAll(), (std::vector<std::string>{"shaders/a.fx"}));
}

TEST_F(FolderWatcherTest, FoldersNotWatchedReportNothing) {
    FolderWatcher watcher;
    ASSERT_TRUE(watcher.Watch(m_root + "/shaders", "shaders"));
    Write("other/a.fx", "x");
    EXPECT_TRUE(watcher.TakeAll().empty());
    // Cleared: nothing is watched any more.
    watcher.Clear();
    EXPECT_FALSE(watcher.IsWatching());
    Write("shaders/a.fx", "x");
    EXPECT_TRUE(watcher.TakeAll().empty());
}

TEST_F(FolderWatcherTest, OneWatchPerFolderAndAMissingFolderSaysWhy) {
    FolderWatcher watcher;
    ASSERT_TRUE(watcher.Watch(m_root + "/shaders", "shaders"));
    // Watching the same folder again succeeds but adds no second watch.
    ASSERT_TRUE(watcher.Watch(m_root + "/shaders", "shaders"));
    EXPECT_EQ(watcher.WatchCount(), 1u);
    std::string reason;
    EXPECT_FALSE(watcher.Watch(m_root + "/absent", "absent", &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(watcher.WatchCount(), 1u);
}

} // namespace

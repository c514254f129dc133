// What a capture, a screenshot or a sheet checks before its first frame.
#include "Offline/CKCaptureChecks.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own, named after the test, so that tests run side by side do not
// see each other's files. It is emptied before a test and not after it, so the files of the last
// run stay to be looked at.
struct CKCaptureChecksTest : ::testing::Test {
    fs::path folder;
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::path(KVT_BINARY_DIR) / "tests" / "capture_checks" / info->name();
        // Without this a film.mp4 or a frame left by the previous run would make the first check
        // of a test, which expects an unused target, fail.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    // The stream is a temporary, so the file is written and closed when the statement ends and
    // exists once this returns.
    void Touch(const fs::path& path) { std::ofstream(path) << "x"; }
};

TEST(CKCaptureKindTest, TheNameChoosesTheTarget) {
    // Only the last extension counts, in either case: "a.mp4.d" ends in .d and "mp4" has no
    // extension, so both are folders. A lone dash is a stream too.
    const struct {
        const char* target;
        eCaptureKind kind;
    } cases[] = {
        {"frames", eCaptureKind::FOLDER},    {"out/dir.d", eCaptureKind::FOLDER},
        {"film.mp4", eCaptureKind::VIDEO},   {"FILM.MP4", eCaptureKind::VIDEO},
        {"a.mkv", eCaptureKind::VIDEO},      {"a.webm", eCaptureKind::VIDEO},
        {"a.y4m", eCaptureKind::YUV_STREAM}, {"-", eCaptureKind::YUV_STREAM},
        {"mp4", eCaptureKind::FOLDER},       {"a.mp4.d", eCaptureKind::FOLDER},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaptureKindOf(c.target), c.kind) << c.target;
    }
}

TEST(CKCaptureKindTest, OnlyTheCapturesOwnFrameNamesCount) {
    // The number is padded to six digits and grows beyond them: 1234567 is a frame name, but
    // 0000042 is not, as 42 is written 000042. The index of a refused name is a filler that is not
    // compared.
    const struct {
        const char* name;
        bool frame;
        std::int64_t index;
    } cases[] = {
        {"frame_000000.png", true, 0},        {"frame_000042.png", true, 42},
        {"frame_1234567.png", true, 1234567}, {"frame_42.png", false, 0},
        {"frame_0000042.png", false, 0},      {"frame_00004a.png", false, 0},
        {"frame_000042.PNG", false, 0},       {"soundtrack.wav", false, 0},
        {"xframe_000042.png", false, 0},      {"frame_-00042.png", false, 0},
    };
    for (const auto& c : cases) {
        std::int64_t index = -1;
        EXPECT_EQ(ParseCaptureFrameName(c.name, index), c.frame) << c.name;
        if (c.frame) {
            EXPECT_EQ(index, c.index) << c.name;
            // Going back from the index to the same name shows that no two accepted spellings
            // share one index.
            EXPECT_EQ(CaptureFrameName(index), c.name);
        }
    }
}

TEST(CKCaptureKindTest, AnOddSizeIsRefusedWithTheNearestThatWorks) {
    // A null nearest marks a size that is accepted. Otherwise each odd side goes down by one and
    // an even side stays: 8191x8192 becomes 8190x8192.
    const struct {
        std::int32_t width, height;
        const char* nearest;
    } cases[] = {
        {320, 180, nullptr}, {321, 181, "320x180"}, {1280, 721, "1280x720"},
        {17, 16, "16x16"},   {16, 17, "16x16"},     {8191, 8192, "8190x8192"},
    };
    for (const auto& c : cases) {
        const std::string problem = CheckEvenSize(c.width, c.height);
        if (!c.nearest) {
            EXPECT_EQ(problem, "") << c.width << "x" << c.height;
            continue;
        }
        EXPECT_NE(problem.find(std::string("nearest size that works is ") + c.nearest),
                  std::string::npos)
            << problem;
    }
}

TEST_F(CKCaptureChecksTest, APictureNeedsAPngNameInAFolderThatTakesFiles) {
    EXPECT_EQ(CheckPngDestination((folder / "shot.png").string()), "");
    EXPECT_EQ(CheckPngDestination((folder / "SHOT.PNG").string()), "");
    EXPECT_NE(CheckPngDestination((folder / "shot.jpg").string()).find("not a .png name"),
              std::string::npos);
    EXPECT_NE(CheckPngDestination("/nonexistent/s.png").find("does not exist"), std::string::npos);
    // A folder may carry a .png name too, and must be refused as a destination. It is also the one
    // entry that the count at the end of the test expects.
    fs::create_directories(folder / "dir.png");
    EXPECT_NE(CheckPngDestination((folder / "dir.png").string()), "");
    // Nothing is left behind by the check.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(CKCaptureChecksTest, AnExistingVideoIsReplacedOnlyWhenAskedTo) {
    const fs::path video = folder / "film.mp4";
    EXPECT_EQ(CheckFileDestination(video.string(), false), "");
    Touch(video);
    EXPECT_NE(CheckFileDestination(video.string(), false).find("--overwrite"), std::string::npos);
    EXPECT_EQ(CheckFileDestination(video.string(), true), "");
    // Permission to overwrite covers an existing file only; a missing parent folder is still
    // refused.
    EXPECT_NE(CheckFileDestination("/nonexistent/film.mp4", true), "");
}

TEST_F(CKCaptureChecksTest, AFolderWithFramesIsUsedOnlyWhenAskedTo) {
    const fs::path frames = folder / "frames";
    // Made when missing.
    EXPECT_EQ(CheckFrameFolder(frames, false), "");
    EXPECT_TRUE(fs::is_directory(frames));
    // Other files are not frames.
    Touch(frames / "notes.txt");
    // One digit instead of six, so this is not a frame name and the folder still counts as free of
    // frames.
    Touch(frames / "frame_7.png");
    EXPECT_EQ(CheckFrameFolder(frames, false), "");
    Touch(frames / "frame_000003.png");
    EXPECT_NE(CheckFrameFolder(frames, false).find("--overwrite"), std::string::npos);
    // The same folder passes once overwriting is allowed, though the frame is still in it.
    EXPECT_EQ(CheckFrameFolder(frames, true), "");
    Touch(folder / "file");
    // Asked with overwriting allowed, so the refusal can only come from the target being a plain
    // file.
    EXPECT_NE(CheckFrameFolder(folder / "file", true).find("not a folder"), std::string::npos);
}

TEST_F(CKCaptureChecksTest, StaleFramesPastTheNewRangeAreRemoved) {
    for (int i : {0, 1, 2, 3, 9, 120}) {
        Touch(folder / CaptureFrameName(i));
    }
    Touch(folder / "frame_5.png");
    Touch(folder / "soundtrack.wav");
    // The first 3 is the lowest index to remove, the second the number of files removed: frames 3,
    // 9 and 120. The gaps between them show that removal does not stop at the first missing index.
    EXPECT_EQ(RemoveFramesFrom(folder, 3), 3);
    for (int i : {0, 1, 2}) {
        EXPECT_TRUE(fs::exists(folder / CaptureFrameName(i))) << i;
    }
    for (int i : {3, 9, 120}) {
        EXPECT_FALSE(fs::exists(folder / CaptureFrameName(i))) << i;
    }
    EXPECT_TRUE(fs::exists(folder / "frame_5.png"));
    EXPECT_TRUE(fs::exists(folder / "soundtrack.wav"));
}

} // namespace

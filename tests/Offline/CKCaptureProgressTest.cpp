// The progress line: rewritten in place on a terminal, a plain line every tenth elsewhere.
#include "Offline/CKCaptureProgress.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Runs a whole progress report into a temporary file and returns what was written. The steps up to
// first count as done before the start, so updates go from first + 1 to total.
std::string Written(bool terminal, std::int64_t total, std::int64_t first = 0) {
    std::FILE* file = std::tmpfile();
    {
        // The block ends the progress object before the file is read, so that anything it writes
        // on destruction is included and it does not outlive the file.
        CKCaptureProgress progress(file, terminal, total, first);
        for (std::int64_t i = first + 1; i <= total; ++i) {
            progress.Update(i, "frame " + std::to_string(i));
        }
    }
    // A stream that was written to has to be repositioned before it may be read, and the text
    // starts at the beginning.
    std::rewind(file);
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        text.append(buffer, got);
    }
    std::fclose(file);
    return text;
}

TEST(CKCaptureProgressTest, WithoutATerminalALineAtEveryTenth) {
    const std::string text = Written(false, 250);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 0);
    // A tenth of 250 steps is 25, so the lines come at 25, 50 and so on up to 250.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10) << text;
    for (int frame : {25, 50, 75, 125, 250}) {
        // The spaces after the number keep "frame 25" from matching in the line of frame 250.
        EXPECT_NE(text.find("frame " + std::to_string(frame) + "  "), std::string::npos) << frame;
    }
    EXPECT_EQ(text.find("frame 24 "), std::string::npos);
    EXPECT_NE(text.find("frames/s"), std::string::npos);
    EXPECT_NE(text.find("s left\n"), std::string::npos);
}

TEST(CKCaptureProgressTest, FewerStepsThanTenthsStillEndOnTheLastOne) {
    const std::string text = Written(false, 3);
    // With 3 steps each one passes at least one tenth, and passing several at once still gives a
    // single line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
    EXPECT_NE(text.find("frame 3  "), std::string::npos);
}

TEST(CKCaptureProgressTest, StepsDoneBeforeTheStartAreNotReportedAgain) {
    // At 95 of 100 nine tenths are already behind, so only the last step reaches a new one.
    const std::string text = Written(false, 100, 95);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("frame 100  "), std::string::npos);
}

TEST(CKCaptureProgressTest, OnATerminalOneLineIsRewrittenAndEndedOnce) {
    const std::string text = Written(true, 20);
    // One carriage return for each of the 20 updates, with no thinning to tenths, and a single
    // line end after the last.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 20);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_EQ(text.back(), '\n');
}

// What a finished capture says last, for each kind of target.
TEST(CKCaptureProgressTest, TheClosingLineSaysWhatWasWrittenAndHowLongItTook) {
    // The length of music is frames divided by rate: 25 at 10 frames/s is 2.50 s, and 1 at 24 is
    // 0.0417 s, shown as 0.04. A count of one takes the singular, zero the plural.
    const struct {
        const char* target;
        std::int64_t frames;
        double fps;
        const char* line;
    } cases[] = {
        {"film.mp4", 300, 30.0,
         "kvt: captured 300 frames, 10.00 s of the music at 30 frames/s, into film.mp4 in 41.5 s"},
        {"frames", 25, 10.0,
         "kvt: captured 25 frames, 2.50 s of the music at 10 frames/s, as PNG frames and "
         "soundtrack.wav into frames in 41.5 s"},
        {"-", 1, 24.0,
         "kvt: captured 1 frame, 0.04 s of the music at 24 frames/s, onto standard output in "
         "41.5 s"},
        {"out.y4m", 0, 60.0,
         "kvt: captured 0 frames, 0.00 s of the music at 60 frames/s, into out.y4m in 41.5 s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CKCaptureProgress::ClosingLine(c.target, c.frames, c.fps, 41.5), c.line);
    }
}

} // namespace

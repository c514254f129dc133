// The contact sheet: its grid, its frame times and labels, and a whole sheet rendered from the
// production without media, read back and checked cell by cell.
#include "Offline/CKContactSheet.h"
#include "Application/CKCommandLine.h"
#include "Platform/GL/StbImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

TEST(CKContactSheetTest, GridIsTheSquareRootRoundedUpWithTheRowsItNeeds) {
    struct sCase {
        std::int32_t frames, columns, rows;
    };
    // Columns are the square root of the count rounded up, rows the count divided by the columns
    // rounded up: 10 frames take 4 columns and 3 rows, 50 take 8 and 7, which leaves 6 cells
    // empty.
    const sCase cases[] = {{1, 1, 1}, {2, 2, 1}, {4, 2, 2}, {5, 3, 2}, {10, 4, 3}, {50, 8, 7}};
    for (const sCase& c : cases) {
        const sContactSheetLayout layout = ContactSheetLayout(c.frames, 192, 108);
        EXPECT_EQ(layout.columns, c.columns) << c.frames;
        EXPECT_EQ(layout.rows, c.rows) << c.frames;
        EXPECT_EQ(layout.cellWidth, 192);
        EXPECT_EQ(layout.cellHeight, 108 + kContactSheetLabelHeight);
        // One margin stands before the first cell and one after each cell, so neighbours share a
        // margin and the outer edges have one too.
        EXPECT_EQ(layout.width, kContactSheetMargin + c.columns * (192 + kContactSheetMargin));
        EXPECT_EQ(layout.height, kContactSheetMargin + c.rows * (108 + kContactSheetLabelHeight +
                                                                 kContactSheetMargin));
    }
    // No frames means no sheet, without even the outer margins.
    EXPECT_EQ(ContactSheetLayout(0, 192, 108).width, 0);
}

TEST(CKContactSheetTest, FramesEverySecondsBeforeTheEndAndTheirLabels) {
    // The end itself gets no frame: 246 s at every 5 s gives 0 to 245, which is 50 times, and 10 s
    // gives only 0 and 5. A step of zero gives an empty list.
    EXPECT_EQ(ContactSheetTimes(246.0, 5.0).size(), 50u);
    EXPECT_EQ(ContactSheetTimes(246.0, 5.0).back(), 245.0);
    EXPECT_EQ(ContactSheetTimes(10.0, 5.0), (std::vector<double>{0.0, 5.0}));
    EXPECT_TRUE(ContactSheetTimes(10.0, 0.0).empty());
    EXPECT_EQ(ContactSheetLabel(0.0), "0:00");
    EXPECT_EQ(ContactSheetLabel(65.0), "1:05");
    // The tenth is shown only when the time is not a whole second.
    EXPECT_EQ(ContactSheetLabel(2.5), "0:02.5");
    EXPECT_EQ(ContactSheetLabel(245.0), "4:05");
}

TEST(CKContactSheetTest, CommandLine) {
    const char* argv[] = {"kvt", "--contact-sheet", "sheet.png", "--every",
                          "2.5", "--size",          "64x36"};
    sCommandLine line;
    std::string error;
    ASSERT_EQ(ParseCommandLine(7, argv, line, error), 0) << error;
    EXPECT_EQ(line.mode, sCommandLine::eMode::CONTACT_SHEET);
    EXPECT_EQ(line.contactSheetPath, "sheet.png");
    EXPECT_EQ(line.every, 2.5f);
    EXPECT_EQ(line.settings.width, 64);

    const char* defaults[] = {"kvt", "--contact-sheet", "sheet.png"};
    // The same line object still holds 2.5 from the parse above, so the 5.0 shows that parsing
    // sets the default anew.
    ASSERT_EQ(ParseCommandLine(3, defaults, line, error), 0) << error;
    EXPECT_EQ(line.every, 5.0f);

    // Three refusals: a step of zero, a step without a contact sheet to use it, and two kinds of
    // output at once.
    const char* zero[] = {"kvt", "--contact-sheet", "sheet.png", "--every", "0"};
    EXPECT_NE(ParseCommandLine(5, zero, line, error), 0);
    const char* alone[] = {"kvt", "--every", "3"};
    EXPECT_NE(ParseCommandLine(3, alone, line, error), 0);
    const char* both[] = {"kvt", "--contact-sheet", "a.png", "--screenshot", "b.png", "--at", "1"};
    EXPECT_NE(ParseCommandLine(7, both, line, error), 0);
}

// The whole production at one frame every 60 s: frames at 0, 60, 120, 180 and 240 s, so a
// grid of three columns and two rows. At 0 s the fade from black is still opaque, so the first
// cell is black; the label strips hold white text on the background; the sixth cell is empty.
TEST(CKContactSheetTest, SheetOfTheWholeProduction) {
    const std::string path = std::string(KVT_BINARY_DIR) + "/tests/contact_sheet_test.png";
    // A sheet left by an earlier run must not pass for the one rendered here.
    std::filesystem::remove(path);
    const char* argv[] = {"kvt", "--contact-sheet", path.c_str(), "--every",
                          "60",  "--size",          "64x36"};
    sCommandLine line;
    std::string error;
    ASSERT_EQ(ParseCommandLine(7, argv, line, error), 0) << error;
    ASSERT_EQ(RunContactSheet(line), 0);

    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    Platform::DecodedImage image;
    std::string reason;
    ASSERT_TRUE(Platform::DecodeImage(bytes.data(), bytes.size(), image, reason)) << reason;
    // The expected size comes from the layout function that the grid test covers, so the positions
    // below hold for any margin and label height.
    const sContactSheetLayout layout = ContactSheetLayout(5, 64, 36);
    ASSERT_EQ(layout.columns, 3);
    ASSERT_EQ(layout.rows, 2);
    ASSERT_EQ(image.width, static_cast<std::uint32_t>(layout.width));
    ASSERT_EQ(image.height, static_cast<std::uint32_t>(layout.height));
    ASSERT_EQ(image.channels, 4u);

    // Returns the colour as 0xRRGGBB. Alpha is left out, so it plays no part in the comparisons.
    auto pixel = [&](std::int32_t x, std::int32_t y) {
        const std::uint8_t* p =
            &image
                 .pixels[(static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) *
                         4];
        return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    };
    const std::int32_t m = kContactSheetMargin;
    // Margin and the empty sixth cell: background.
    EXPECT_EQ(pixel(0, 0), 0x202020u);
    // The sixth cell is column 2 of row 1, each counted from 0; adding 32 and 18 goes to the
    // middle of its 64 x 36 picture.
    EXPECT_EQ(pixel(m + 2 * (64 + m) + 32, m + (36 + kContactSheetLabelHeight + m) + 18),
              0x202020u);
    // The first frame is black all over.
    for (std::int32_t y = m; y < m + 36; y += 5) {
        for (std::int32_t x = m; x < m + 64; x += 7) {
            ASSERT_EQ(pixel(x, y), 0u) << x << "," << y;
        }
    }
    // Every label strip has some white text and otherwise the background.
    for (std::int32_t cell = 0; cell < 5; ++cell) {
        // Cells fill row by row: cell 4 is column 1 of row 1. The last 36 skips the picture to
        // reach the strip below it.
        const std::int32_t x0 = m + (cell % 3) * (64 + m);
        const std::int32_t y0 = m + (cell / 3) * (36 + kContactSheetLabelHeight + m) + 36;
        int white = 0;
        int other = 0;
        for (std::int32_t y = y0; y < y0 + kContactSheetLabelHeight; ++y) {
            for (std::int32_t x = x0; x < x0 + 64; ++x) {
                const std::uint32_t p = pixel(x, y);
                // Each comparison adds 0 or 1. Anything neither white nor background counts as
                // other, which must stay at 0: the text has no shades in between, and the picture
                // above must not reach into the strip.
                white += p == 0xFFFFFFu;
                other += p != 0xFFFFFFu && p != 0x202020u;
            }
        }
        EXPECT_GT(white, 20) << cell;
        EXPECT_EQ(other, 0) << cell;
    }
}

} // namespace

/*
 * Checks tag files at three levels: the byte encoding of points, the layout of a text into
 * strokes, and the finished files in the build's tags directory. The helpers read a file back into
 * points and hold it to general rules, and the tests then compare its stroke count with the glyphs
 * of the font, so no stored pictures are needed. The last test runs the tool itself in a scratch
 * directory and compares its bytes with the build's files, so the tags must have been built before
 * these tests run.
 */
#include "tools/taggen/TagLayout.h"
#include "tests/tools/taggen/TagReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const std::string kTagsDir = std::string(KVT_OUTPUT_DIR) + "/tags";

// The font is loaded once, by the initialiser of a second static, so a failed load is reported in
// whichever test asks for the font first. Later calls return the same object without trying again.
const HersheyFont& Font() {
    static HersheyFont font;
    static bool loaded = [] {
        std::string error;
        const bool ok = font.Load(KVT_TAG_FONT, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }();
    (void)loaded;
    return font;
}

std::vector<std::string> Names() {
    std::vector<std::string> names;
    std::string error;
    EXPECT_TRUE(ReadNamesFile(KVT_GREETINGS_LIST, names, error)) << error;
    return names;
}

// Each character must have a glyph in the font, since the pointer is used without a check. The
// greetings test looks at exactly that for the names it reads.
size_t GlyphStrokes(const std::string& text) {
    size_t n = 0;
    for (const char c : text) {
        n += Font().Glyph(c)->strokes.size();
    }
    return n;
}

// ReadTag clears the points before it opens the file, so a failed read is reported here and gives
// an empty vector, at which CheckTag stops.
std::vector<PathData::Point> ReadBack(const std::string& file) {
    std::vector<PathData::Point> points;
    std::string error;
    EXPECT_TRUE(ReadTag(file, points, error)) << file << ": " << error;
    return points;
}

// Binary mode keeps line-end translation out of the comparison. A file that cannot be opened gives
// an empty vector.
std::vector<uint8_t> Bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What every tag file must be: readable, inside the layout area, at least one stroke of at least
// two points, markers only between strokes, few enough points to be drawn whole.
void CheckTag(const std::vector<PathData::Point>& points, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_FALSE(points.empty());
    EXPECT_LE(points.size(), PathData::kMaxFilePoints);
    EXPECT_LE(points.size(), PathData::kMaxDrawablePoints);
    EXPECT_FALSE(points.front().IsPenUp());
    EXPECT_FALSE(points.back().IsPenUp());
    for (size_t i = 0; i < points.size(); ++i) {
        const PathData::Point& p = points[i];
        if (p.IsPenUp()) {
            EXPECT_FALSE(points[i - 1].IsPenUp()) << "two markers in a row at " << i;
            continue;
        }
        EXPECT_GE(p.x, PathData::kMinX);
        EXPECT_LE(p.x, PathData::kMaxX);
        EXPECT_GE(p.y, PathData::kMinY);
        EXPECT_LE(p.y, PathData::kMaxY);
    }
    // Strokes are measured one by one, so the jump from the end of one to the start of the next
    // does not count as a step.
    const auto strokes = PathData::SplitStrokes(points);
    ASSERT_GE(strokes.size(), 1u);
    for (const auto& s : strokes) {
        EXPECT_GE(s.size(), 2u);
    }
    // Even spacing along the strokes: steps stay near the typical one.
    std::vector<double> steps;
    for (const auto& s : strokes) {
        for (size_t i = 1; i < s.size(); ++i) {
            const double d = std::hypot(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y);
            // Repeated points are left out, as steps of length zero would pull the median down.
            if (d > 0) {
                steps.push_back(d);
            }
        }
    }
    ASSERT_FALSE(steps.empty());
    std::sort(steps.begin(), steps.end());
    // With an even number of steps this takes the upper of the two middle ones. For a median of 4
    // the longest step may be 4 * 2.5 + 3 = 13, and a step counts as near between 1.6 and 6.4.
    const double median = steps[steps.size() / 2];
    EXPECT_GE(median, 2.0);
    EXPECT_LE(steps.back(), median * 2.5 + 3.0);
    const auto near = std::count_if(steps.begin(), steps.end(), [median](double d) {
        return d > median * 0.4 && d < median * 1.6;
    });
    // One step in ten may fall outside the near range, which leaves room for short steps. The
    // limit is cut to a whole number: 25 steps need 22 near ones.
    EXPECT_GE(near, static_cast<long>(steps.size() * 0.9));
}

int Shell(const std::string& command) {
    return std::system(command.c_str());
}

// Whatever an earlier run left is removed first, so a test cannot pass on old files. Each test
// needs a name of its own, or it would delete another's directory.
std::string TempDir(const std::string& name) {
    const auto dir = std::filesystem::path(KVT_BINARY_DIR) / "tests" / ("tmp_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

} // namespace

TEST(PathDataTest, RoundTripAndTruncation) {
    const std::vector<PathData::Point> points{
        {500, 150}, {510, 140}, PathData::kPenUp, {-300, 640}};
    const std::vector<uint8_t> bytes = PathData::Encode(points);
    // Two bytes of count, then four a point. The marker is stored and counted like a point, so
    // these four entries take 18 bytes and the count reads 4.
    ASSERT_EQ(bytes.size(), 2u + 4u * points.size());
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(bytes[1], 0);
    // 500 is 0x1F4, so the low byte 0xF4 comes first and 0x01 after it.
    EXPECT_EQ(bytes[2], 500 & 0xFF); // little-endian x of point 0
    EXPECT_EQ(bytes[3], 500 >> 8);
    // The marker is entry 2 and starts at 2 + 4 * 2 = 10; byte 13 is its last.
    EXPECT_EQ(bytes[10], 0xFF); // the marker is -1, -1
    EXPECT_EQ(bytes[13], 0xFF);

    std::vector<PathData::Point> back;
    std::string error;
    ASSERT_TRUE(PathData::Decode(bytes, back, error)) << error;
    EXPECT_EQ(back, points);

    std::vector<uint8_t> longer = bytes;
    longer.push_back(0x55); // trailing bytes are ignored
    ASSERT_TRUE(PathData::Decode(longer, back, error));
    EXPECT_EQ(back, points);

    // One missing byte cuts into the last point. The decoder must then give no points at all, even
    // though the vector still holds those of the call before.
    std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - 1);
    EXPECT_FALSE(PathData::Decode(truncated, back, error));
    EXPECT_TRUE(back.empty());
    // A single byte is too short even for the count.
    EXPECT_FALSE(PathData::Decode({0x01}, back, error));

    // The marker belongs to neither stroke, and a stroke of one point is kept. Dropping such
    // strokes is not the splitter's task; CheckTag is what refuses them.
    const auto strokes = PathData::SplitStrokes(points);
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0].size(), 2u);
    EXPECT_EQ(strokes[1].size(), 1u);

    // One point above the limit gives no bytes at all rather than a shortened list.
    EXPECT_TRUE(
        PathData::Encode(std::vector<PathData::Point>(PathData::kMaxFilePoints + 1)).empty());
}

TEST(TagLayoutTest, FileNameRule) {
    // Letters go to lower case and digits stay. A run of other characters becomes one underscore,
    // but none is left at either end, so a name of nothing but signs gives an empty file name.
    const std::pair<const char*, const char*> cases[] = {
        {"Neon Pigeons", "neon_pigeons"},
        {"  Rust -- Lantern ", "rust_lantern"},
        {"X!", "x"},
        {"!!!", ""},
        {"Area 51 Crew", "area_51_crew"},
        {"ABC.def", "abc_def"},
    };
    for (const auto& [name, file] : cases) {
        EXPECT_EQ(TagFileName(name), file) << name;
    }
}

TEST(TagLayoutTest, NamesFileRefusesCollisionsAndEmptyNames) {
    const std::string dir = TempDir("names");
    // The first case shows that comments and blank lines are skipped and outer spaces trimmed. The
    // others are refused: two names that both become neon_pigeons, a name with an empty file name,
    // and one with bytes outside ASCII.
    const std::pair<const char*, bool> cases[] = {
        {"# comment\n\n  One Name  \nOther\n", true},
        {"Neon Pigeons\nneon-pigeons\n", false},
        {"Fine\n***\n", false},
        {"Caf\xc3\xa9\n", false},
    };
    for (const auto& [text, ok] : cases) {
        const std::string file = dir + "/names.txt";
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before ReadNamesFile opens the file.
        std::ofstream(file) << text;
        std::vector<std::string> names;
        std::string error;
        EXPECT_EQ(ReadNamesFile(file, names, error), ok) << text;
        if (ok) {
            EXPECT_EQ(names, (std::vector<std::string>{"One Name", "Other"}));
        }
    }
}

TEST(TagLayoutTest, GreetingsListHas81DistinctNamesAndTheBuildAgreesOnFileNames) {
    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 81u);
    std::string joined;
    for (const std::string& name : names) {
        // Joining with bars makes one comparison cover the order, the number and the spelling of
        // the file names the build was given.
        joined += (joined.empty() ? "" : "|") + TagFileName(name);
        // The title tag already uses this file name in the same directory.
        EXPECT_NE(TagFileName(name), "kvt_demo2");
        for (const char c : name) {
            EXPECT_NE(Font().Glyph(c), nullptr) << name;
        }
    }
    EXPECT_EQ(joined, KVT_GREETING_FILES);
}

TEST(TagLayoutTest, TitleTagReadsKvt) {
    const auto points = ReadBack(kTagsDir + "/kvt_demo2.bin");
    CheckTag(points, "kvt_demo2");
    // Every stroke of K, V and T in writing order: the letters' strokes follow from left to right.
    const auto strokes = PathData::SplitStrokes(points);
    ASSERT_EQ(strokes.size(), GlyphStrokes("KVT"));
    // Takes the strokes from "from" up to but not including "to" and averages x over all their
    // points. The range must hold at least one point.
    auto meanX = [](const std::vector<std::vector<PathData::Point>>& list, size_t from, size_t to) {
        double sum = 0;
        size_t n = 0;
        for (size_t s = from; s < to; ++s) {
            for (const auto& p : list[s]) {
                sum += p.x;
                ++n;
            }
        }
        return sum / n;
    };
    // The glyphs' stroke counts cut the list into letters: the first k strokes are K, the next v
    // are V, and the rest are T.
    const size_t k = Font().Glyph('K')->strokes.size(), v = Font().Glyph('V')->strokes.size();
    EXPECT_LT(meanX(strokes, 0, k), meanX(strokes, k, k + v));
    EXPECT_LT(meanX(strokes, k, k + v), meanX(strokes, k + v, strokes.size()));
    // Centred on x 500, spanning most of the width, capitals standing on the baseline near 150.
    int minX = 1000, maxX = 0, maxY = -1000;
    for (const auto& p : points) {
        if (!p.IsPenUp()) {
            minX = std::min<int>(minX, p.x);
            maxX = std::max<int>(maxX, p.x);
            maxY = std::max<int>(maxY, p.y);
        }
    }
    EXPECT_NEAR((minX + maxX) / 2.0, 500.0, 10.0);
    EXPECT_GT(maxX - minX, 600);
    // y grows downwards, so the largest y is the lowest point of the letters.
    EXPECT_NEAR(maxY, 150, 40);
    // The file is the layout of the text with its seed, and the hand's tremor moves no point far.
    std::string error;
    EXPECT_EQ(points, LayoutTag(Font(), "KVT", TagSeed("kvt_demo2"), {}, error));
    TagStyle steady;
    // With the same seed and no jitter the two layouts match point for point, so the distances
    // below measure the tremor alone. Markers pair with markers and add zero.
    steady.jitter = 0;
    const auto still = LayoutTag(Font(), "KVT", TagSeed("kvt_demo2"), steady, error);
    ASSERT_EQ(still.size(), points.size());
    double worst = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        worst = std::max(worst, std::hypot(points[i].x - still[i].x, points[i].y - still[i].y));
    }
    // The lower bound proves that the tremor is really applied, the upper one that it leaves the
    // letters readable.
    EXPECT_GT(worst, 0.5);
    EXPECT_LT(worst, 4.0);
}

TEST(TagLayoutTest, EveryGreetingsTagReadsItsName) {
    for (const std::string& name : Names()) {
        const auto points = ReadBack(kTagsDir + "/" + TagFileName(name) + ".bin");
        CheckTag(points, name);
        // A lost or doubled letter would change the stroke count, which the general rules of
        // CheckTag would not notice.
        EXPECT_EQ(PathData::SplitStrokes(points).size(), GlyphStrokes(name)) << name;
    }
}

TEST(TagLayoutTest, BadAndLongTexts) {
    std::string error;
    // A character without a glyph, blanks alone and an empty text each give no points instead of a
    // partial tag.
    EXPECT_TRUE(LayoutTag(Font(), "Caf\xc3\xa9", 1, {}, error).empty());
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(LayoutTag(Font(), "   ", 1, {}, error).empty());
    EXPECT_TRUE(LayoutTag(Font(), "", 1, {}, error).empty());
    // A long text is laid out smaller and with fewer points, never beyond what can be drawn.
    std::string longText;
    // Twelve times 13 characters make 156, far more than a greeting's name.
    for (int i = 0; i < 12; ++i) {
        longText += "Wobbly Words ";
    }
    const auto points = LayoutTag(Font(), longText, 7, {}, error);
    CheckTag(points, "long text");
    EXPECT_EQ(PathData::SplitStrokes(points).size(), GlyphStrokes(longText));
}

TEST(TagLayoutTest, ToolIsDeterministicAndTakesPlainFileNamesOnly) {
    const std::string dir = TempDir("taggen");
    // Paths are quoted because the shell splits the command at blanks. The font and output options
    // are shared by the calls below that write tags.
    const std::string tool =
        std::string("\"") + KVT_TAGGEN + "\" --font \"" + KVT_TAG_FONT + "\" --out \"" + dir + "\"";
    ASSERT_EQ(Shell(tool + " --text KVT --file kvt_demo2 --names \"" + KVT_GREETINGS_LIST + "\""),
              0);
    // Equal bytes from a second run mean that nothing such as the time or the output path gets
    // into a tag.
    EXPECT_EQ(Bytes(dir + "/kvt_demo2.bin"), Bytes(kTagsDir + "/kvt_demo2.bin"));
    for (const std::string& name : Names()) {
        const std::string file = "/" + TagFileName(name) + ".bin";
        EXPECT_EQ(Bytes(dir + file), Bytes(kTagsDir + file)) << name;
    }
    // The list mode needs neither font nor output directory. It prints the file name, a tab and
    // the name, in the order of the names file.
    ASSERT_EQ(
        Shell("\"" KVT_TAGGEN "\" --list \"" KVT_GREETINGS_LIST "\" > \"" + dir + "/list.txt\""),
        0);
    std::ifstream list(dir + "/list.txt");
    std::string line;
    for (const std::string& name : Names()) {
        ASSERT_TRUE(std::getline(list, line));
        EXPECT_EQ(line, TagFileName(name) + "\t" + name);
    }
    // Nothing may follow the last name.
    EXPECT_FALSE(std::getline(list, line));

    // A file name with a path in it must fail and must also leave nothing beside the output
    // directory, so both the exit status and the disk are looked at.
    EXPECT_NE(Shell(tool + " --text KVT --file ../escape 2>/dev/null"), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir) / ".." / "escape.bin"));
    // Upper case is refused too, since TagFileName gives lower case names.
    EXPECT_NE(Shell(tool + " --text KVT --file Upper 2>/dev/null"), 0);
}

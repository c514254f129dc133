/*
 * Runs the printf-style formatter for UTF-16 text through its two ways in, CKWString::Format and
 * FormatToBuffer, and checks the text and the returned number together. The two report trouble
 * differently: the string version returns -1 both for a bad format and for text that is too long,
 * while the buffer version returns the buffer size when the text was cut. IsNumber is checked at
 * the end.
 */
#include "Generic/WideFormat.h"
#include "Generic/CKWString.h"
#include "TestText.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

template <typename... Args>
std::string F(const char16_t* format, Args... args) {
    CKWString s;
    s.Format(format, args...);
    return U8(s);
}

} // namespace

TEST(WideFormatTest, Conversions) {
    const char16_t* nullWide = nullptr;
    // A plain s takes wide text and hs narrow UTF-8. Short sizes cut the argument first, so 65537
    // prints as 1 with hd, and a negative star width means left alignment. Halves follow the
    // binary value: 2.005 is stored slightly below and prints 2.00, while 2.5 is a true tie and
    // goes to the even 2.
    const struct {
        std::string actual;
        const char* expected;
    } cases[] = {
        {F(u"plain"), "plain"},
        {F(u"%d|%i|%u", -42, 17, 3000000000u), "-42|17|3000000000"},
        {F(u"[%5d][%-5d][%05d][%+d][% d]", 42, 42, 42, 42, 42), "[   42][42   ][00042][+42][ 42]"},
        {F(u"[%.3d][%8.3d][%-+6d]", 7, -7, 7), "[007][    -007][+7    ]"},
        {F(u"%x %X %#x %#o %08X", 255u, 255u, 255u, 8u, 0xBEEFu), "ff FF 0xff 010 0000BEEF"},
        {F(u"%*d|%-*d|%.*d", 4, 1, 3, 2, 3, 5), "   1|2  |005"},
        {F(u"%*d", -4, 9), "9   "},
        {F(u"%hd %hhd %hu", 65537, 257, 65535 + 2), "1 1 1"},
        {F(u"%ld %lld %zu %zd", -5L, -6000000000LL, std::size_t(12), std::ptrdiff_t(-3)),
         "-5 -6000000000 12 -3"},
        {F(u"%llx %lu", 0xFFFFFFFFFFULL, 4000000000UL), "ffffffffff 4000000000"},
        {F(u"%f|%.2f|%8.3f|%-8.1f|%+.0f", 3.14159, 2.005, -1.5, 2.25, 2.5),
         "3.141590|2.00|  -1.500|2.2     |+2"},
        {F(u"%e|%.2E|%g|%g|%G", 12345.678, 0.000123, 0.0001, 1e20, 1e-10),
         "1.234568e+04|1.23E-04|0.0001|1e+20|1E-10"},
        {F(u"%#.0f|%010.3f|%g", 3.0, -3.14159, 100000.0), "3.|-00003.142|100000"},
        {F(u"%s and %ls", u"wide", u"long"), "wide and long"},
        {F(u"[%8s][%-8s][%.2s][%*.*s]", u"ab", u"ab", u"abcdef", 5, 3, u"abcdef"),
         "[      ab][ab      ][ab][  abc]"},
        {F(u"%hs|%.3hs|%5hs", "narrow", "narrow", "ab"), "narrow|nar|   ab"},
        {F(u"%hs", "\xE2\x82\xAC"), "\xE2\x82\xAC"},
        {F(u"%s", nullWide), "(null)"},
        {F(u"%c%c%3c%-3c|", u'a', int(u'\u00E9'), u'x', u'y'), "a\xC3\xA9  xy  |"},
        {F(u"%lc%hc", u'\u20AC', 'n'), "\xE2\x82\xAC"
                                       "n"},
        {F(u"100%% %s", u"sure"), "100% sure"},
        {F(u"%p", reinterpret_cast<void*>(0x1234)), "0x1234"},
        {F(u"%s=%d (%.1f%%)", u"level", 3, 37.5), "level=3 (37.5%)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(WideFormatTest, ReturnsLengthOrFailure) {
    CKWString s;
    EXPECT_EQ(s.Format(u"%d-%s", 12, u"ab"), 5);
    // An unknown conversion stops the formatting, but the text produced before it stays in the
    // string.
    EXPECT_EQ(s.Format(u"bad %q here"), -1);
    EXPECT_EQ(U8(s), "bad ");
    EXPECT_EQ(s.Format(u"ends in %"), -1);
    int target = 0;
    EXPECT_EQ(s.Format(u"%n", &target), -1); // never writes through an argument
    EXPECT_EQ(target, 0);
    // A null format fails too, and leaves the string empty instead of keeping the earlier text.
    EXPECT_EQ(s.Format(nullptr), -1);
    EXPECT_EQ(U8(s), "");
}

TEST(WideFormatTest, CutAtTheScratchLimit) {
    // At most 31998 characters are kept. One more makes the result -1, yet the first 31998 remain,
    // so a caller that ignores the result still gets cut text.
    const struct {
        int length;
        int result;
        int kept;
    } cases[] = {
        {31997, 31997, 31997}, {31998, 31998, 31998}, {31999, -1, 31998}, {40000, -1, 31998}};
    for (const auto& c : cases) {
        std::u16string text(static_cast<std::size_t>(c.length), u'k');
        text[0] = u'F';
        CKWString s;
        EXPECT_EQ(s.Format(u"%s", text.c_str()), c.result) << c.length;
        EXPECT_EQ(s.GetLength(), c.kept) << c.length;
        EXPECT_EQ(s[0], u'F');
        EXPECT_EQ(std::u16string(s.c_str()), text.substr(0, static_cast<std::size_t>(c.kept)));
    }
    CKWString padded;
    // The limit also holds inside a single conversion, whether padding or decimals make it too
    // long.
    EXPECT_EQ(padded.Format(u"%40000d", 1), -1);
    EXPECT_EQ(padded.GetLength(), 31998);
    EXPECT_EQ(padded.Format(u"%.40000f", 1.0), -1);
    EXPECT_EQ(padded.Mid(0, 4).ToUtf8(), "1.00");
}

TEST(WideFormatTest, FormatToBuffer) {
    char16_t buffer[8];
    // Eight units hold seven characters and the terminator, so a result equal to the size means
    // the text was cut; the next call fits exactly and returns 7.
    EXPECT_EQ(FormatToBuffer(buffer, 8, u"%s", u"0123456789"), 8);
    EXPECT_EQ(std::u16string(buffer), u"0123456");
    EXPECT_EQ(FormatToBuffer(buffer, 8, u"%d", 1234567), 7);
    EXPECT_EQ(std::u16string(buffer), u"1234567");
    EXPECT_EQ(FormatToBuffer(buffer, 8, u"ab%c", u'c'), 3);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    buffer[0] = u'!';
    // With size 0 there is no room even for a terminator, so the marker must stay untouched.
    EXPECT_EQ(FormatToBuffer(buffer, 0, u"abc"), 0);
    EXPECT_EQ(buffer[0], u'!');
    EXPECT_EQ(FormatToBuffer(buffer, 1, u"abc"), 1);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(FormatToBuffer(buffer, 8, u"%q"), -1);
    // Without a buffer the call only counts the characters.
    EXPECT_EQ(FormatToBuffer(nullptr, 8, u"abc"), 3);
}

TEST(WideFormatTest, IsNumber) {
    // Accepted are an optional leading minus, digits and at most one point, each of which may be
    // missing. So an empty text, a lone minus and a lone point pass, while a plus, a space or an
    // exponent does not.
    const struct {
        const char16_t* text;
        bool expected;
    } cases[] = {{u"", true},       {u"-", true},    {u".", true},    {u"-0.5", true},
                 {u"123", true},    {u"12.", true},  {u".5", true},   {u"-123.456", true},
                 {u"1.2.3", false}, {u"--1", false}, {u"1e5", false}, {u"12a", false},
                 {u" 1", false},    {u"+1", false},  {u"1-", false},  {u"-.", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsNumber(c.text), c.expected) << U8(c.text);
    }
}

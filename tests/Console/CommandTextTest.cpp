/*
 * Pins down the text helpers behind the console commands: splitting a line into words, reading an
 * integer from a word and printing a float briefly. The functions keep no state between calls, so
 * each test is a list of inputs with exact results. Most of the cases are edges: doubled
 * separators, unclosed quotes, numbers out of range and trailing zeros.
 */
#include "Console/CommandText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the words into a standard vector for comparison and, on each call, checks that the
// returned count matches the array.
std::vector<std::string> Split(const char* text, char16_t separator = u' ',
                               char16_t quote = u'\'') {
    CKArray<CKWString> words;
    const std::int32_t n = SplitWords(CKWString(text), &words, separator, quote);
    std::vector<std::string> out;
    for (const CKWString& w : words)
        out.push_back(w.ToUtf8());
    EXPECT_EQ(n, static_cast<std::int32_t>(out.size()));
    return out;
}

using Words = std::vector<std::string>;

TEST(SplitWords, SeparatorsAndQuotes) {
    EXPECT_EQ(Split(""), Words{});
    EXPECT_EQ(Split("echo"), Words{"echo"});
    EXPECT_EQ(Split("timeline add set 0"), (Words{"timeline", "add", "set", "0"}));
    EXPECT_EQ(Split("timeline  add x"), (Words{"timeline", "", "add", "x"}));
    EXPECT_EQ(Split(" lead"), (Words{"", "lead"}));
    // A separator ends a word, and text left at the end adds one only if it is not empty. One
    // trailing space therefore adds nothing, while a second one ends an empty word.
    EXPECT_EQ(Split("trail "), (Words{"trail"}));
    EXPECT_EQ(Split("trail  "), (Words{"trail", ""}));
    // The closing quote already ends its word, so the space after it ends an empty one. Callers
    // that count words must allow for this.
    EXPECT_EQ(Split("echo 'a b' c"), (Words{"echo", "a b", "", "c"}));
    EXPECT_EQ(Split("load 'my file.dat'"), (Words{"load", "my file.dat"}));
    EXPECT_EQ(Split("ab'cd'ef"), (Words{"cd", "ef"})); // text before the quote is dropped
    EXPECT_EQ(Split("''"), (Words{""}));
    EXPECT_EQ(Split("x 'open end"), (Words{"x", "open end"}));
    // An opening quote at the very end still yields a word, though an empty one.
    EXPECT_EQ(Split("x '"), (Words{"x", ""}));
}

TEST(SplitWords, ConsoleRowsUseNewlineAndStar) {
    // Using the star as the quote leaves apostrophes in printed text as ordinary characters.
    EXPECT_EQ(Split("one\ntwo", u'\n', u'*'), (Words{"one", "two"}));
    EXPECT_EQ(Split("one row", u'\n', u'*'), (Words{"one row"}));
    EXPECT_EQ(Split("a\n\nb\n", u'\n', u'*'), (Words{"a", "", "b"}));
}

TEST(SplitWords, ReplacesWhatTheArrayHeld) {
    CKArray<CKWString> words;
    SplitWords(CKWString("a b c"), &words, u' ', u'\'');
    EXPECT_EQ(SplitWords(CKWString("d"), &words, u' ', u'\''), 1);
    EXPECT_EQ(words[0].ToUtf8(), "d");
}

// Leading white space and one sign are accepted, and reading stops at the first character that is
// not a digit. Out-of-range values stop at the nearest 32-bit limit instead of wrapping, and text
// without digits gives 0.
TEST(ParseCommandInt, LeadingIntegerWithoutOverflow) {
    const std::vector<std::pair<const char*, std::int32_t>> cases = {
        {"0", 0},
        {"122", 122},
        {"  -7", -7},
        {"+12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"1.9", 1},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999", -2147483647 - 1},
        {"99999999999999999999999999", 2147483647},
        {"\t\n 5", 5},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseCommandInt(CKWString(text)), expected) << text;
}

// The value is written with six decimals and then shortened: 100.25 becomes "100.250000" and then
// "100.25", and 3 loses its point as well. Float precision stays visible, as in 123.456001.
TEST(FormatTrimmed, DropsTrailingZerosAndPoint) {
    const std::vector<std::pair<float, const char*>> cases = {
        {12.5f, "12.5"},
        {3.0f, "3"},
        {0.0f, "0"},
        {100.25f, "100.25"},
        {-2.5f, "-2.5"},
        {123.456f, "123.456001"},
        {1e20f, "100000002004087734272"},
        {0.000001f, "0.000001"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(FormatTrimmed(value).ToUtf8(), expected) << value;
}

} // namespace

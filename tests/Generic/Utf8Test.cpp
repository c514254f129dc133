#include "Generic/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<char32_t> CodePoints(std::u16string_view text) {
    std::vector<char32_t> out;
    for (std::size_t index = 0; index < text.size();) {
        out.push_back(DecodeUtf16(text, index));
    }
    return out;
}

TEST(Utf8Test, Utf16DecodesPairsAndReplacesUnpairedSurrogates) {
    struct Case {
        std::u16string text;
        std::vector<char32_t> expected;
    };
    const Case cases[] = {
        {u"A\u00E9\u20AC", {U'A', 0xE9, 0x20AC}},
        {u"\U0001D11E!", {0x1D11E, U'!'}},
        {{0xD800}, {0xFFFD}},                 // a high half at the end
        {{0xD800, u'x'}, {0xFFFD, U'x'}},     // a high half before no low half
        {{0xDC00, u'x'}, {0xFFFD, U'x'}},     // a low half alone
        {{0xDC00, 0xD800}, {0xFFFD, 0xFFFD}}, // the halves the wrong way round
        {{0xDBFF, 0xDFFF}, {0x10FFFF}},       // the last code point
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodePoints(c.text), c.expected);
        // Every unit is consumed once, and the UTF-8 form says the same.
        std::string utf8;
        for (char32_t code : c.expected) {
            AppendUtf8(utf8, code);
        }
        EXPECT_EQ(Utf16ToUtf8(c.text), utf8);
    }
}

} // namespace

/*
 * Converts between typed text and values for the console. SplitWords makes one pass over the line
 * and rebuilds the caller's array from scratch; ParseCommandInt then reads a number from a single
 * word, and FormatTrimmed turns a float back into short text.
 */
#include "Console/CommandText.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace {

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool appendWord(CKArray<CKWString>* words, const CKWString& word) {
    CKWString* slot = words->Append();
    if (slot == nullptr)
        return false;
    *slot = word;
    return true;
}

} // namespace

std::int32_t SplitWords(const CKWString& text, CKArray<CKWString>* words, char16_t separator,
                        char16_t quote) {
    words->RemoveAll();
    CKWString current;
    const std::int32_t length = text.GetLength();
    const char16_t* chars = text.c_str();
    std::int32_t i = 0;
    while (i < length) {
        const char16_t c = chars[i];
        // A quoted part becomes a word of its own with its separators kept: "save 'my file'" gives
        // "save" and "my file".
        if (c == quote) {
            std::int32_t close = i + 1;
            // Without a closing quote this stops at length, so i ends up at length + 1 and the
            // outer loop finishes.
            while (close < length && chars[close] != quote)
                ++close;
            CKWString quoted;
            quoted.Assign(chars + i + 1, close - (i + 1));
            appendWord(words, quoted);
            current.Empty();
            i = close + 1;
            continue;
        }
        if (c == separator) {
            appendWord(words, current);
            current.Empty();
        } else {
            current += c;
        }
        ++i;
    }
    if (!current.IsEmpty())
        appendWord(words, current);
    return words->GetCount();
}

std::int32_t ParseCommandInt(const CKWString& word) {
    // The terminator is neither a blank nor a digit, so the loops below stop at the end of the
    // word.
    const char16_t* p = word.c_str();
    while (isBlank(*p))
        ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-')
        negative = *p++ == u'-';
    // Accumulated as a magnitude capped just past the int range, so nothing can overflow.
    constexpr std::int64_t cap = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    while (*p >= u'0' && *p <= u'9') {
        magnitude = magnitude * 10 + (*p++ - u'0');
        if (magnitude > cap)
            magnitude = cap;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // Just the upper end needs a check: the negated cap is exactly the smallest int, while
    // "9999999999" arrives here as 2147483648 and is cut to 2147483647.
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

CKWString FormatTrimmed(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    std::size_t length = std::strlen(buffer);
    // Stops at the point, so zeros before it survive: 12.5 goes from "12.500000" to "12.5", and 10
    // from "10.000000" over "10." to "10".
    while (length > 0 && buffer[length - 1] == '0')
        --length;
    if (length > 0 && buffer[length - 1] == '.')
        --length;
    buffer[length] = '\0';
    return CKWString(buffer);
}

/*
 * Converts between UTF-8 and UTF-16 one code point at a time: a decoder reads one and advances the
 * index, an encoder writes it out, and the whole-string functions repeat this until the index
 * reaches the end. The decoders read text[index] at once, so the index must lie inside the text on
 * entry. Malformed input becomes U+FFFD and still advances the index, which is what ends the
 * loops.
 */
#include "Generic/Utf8.h"

namespace {
constexpr char32_t kReplacement = 0xFFFD;
}

char32_t DecodeUtf8(std::string_view text, std::size_t& index) {
    unsigned char lead = static_cast<unsigned char>(text[index]);
    // Moved past the lead byte before any check, so each early return below resumes at the very
    // next byte.
    ++index;
    if (lead < 0x80) {
        return lead;
    }
    int extra;
    char32_t codePoint;
    // The smallest value that needs this many bytes. C0 80 would decode to 0, below 0x80, and is
    // refused as overlong.
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        // A continuation byte without a lead, or a byte from F8 up.
        return kReplacement;
    }
    std::size_t start = index;
    for (int i = 0; i < extra; ++i) {
        if (start + i >= text.size()) {
            return kReplacement;
        }
        unsigned char next = static_cast<unsigned char>(text[start + i]);
        if ((next & 0xC0) != 0x80) {
            return kReplacement;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return kReplacement;
    }
    // Only an accepted sequence takes its continuation bytes with it.
    index = start + extra;
    return codePoint;
}

char32_t DecodeUtf16(std::u16string_view text, std::size_t& index) {
    const char32_t unit = text[index];
    ++index;
    if (unit < 0xD800 || unit > 0xDFFF) {
        return unit;
    }
    if (unit <= 0xDBFF && index < text.size() && text[index] >= 0xDC00 && text[index] <= 0xDFFF) {
        const char32_t low = text[index];
        ++index;
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    return kReplacement;
}

int EncodeUtf16(char32_t codePoint, char16_t out[2]) {
    if (codePoint >= 0x10000 && codePoint <= 0x10FFFF) {
        codePoint -= 0x10000;
        // The reverse split: 0x1F600 less 0x10000 is 0xF600, whose upper ten bits 0x3D give D83D
        // and lower ten bits 0x200 give DE00.
        out[0] = static_cast<char16_t>(0xD800 + (codePoint >> 10));
        out[1] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
        return 2;
    }
    // A surrogate value passes through here unchanged; DecodeUtf8 does not return one.
    out[0] = codePoint > 0x10FFFF ? char16_t(kReplacement) : static_cast<char16_t>(codePoint);
    return 1;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        codePoint = kReplacement;
    }
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for the whole result, since no sequence gives more UTF-16 units than it has bytes.
    out.reserve(text.size());
    std::size_t index = 0;
    while (index < text.size()) {
        char16_t units[2];
        int count = EncodeUtf16(DecodeUtf8(text, index), units);
        out.append(units, static_cast<std::size_t>(count));
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    // Only a starting size: a single unit can need three bytes, so the string may still grow.
    out.reserve(text.size());
    std::size_t index = 0;
    while (index < text.size()) {
        AppendUtf8(out, DecodeUtf16(text, index));
    }
    return out;
}

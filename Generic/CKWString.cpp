/*
 * Implements slicing, joining, formatting and UTF-8 conversion for the wide string on top of the
 * shared storage class, and the narrow string's conversions to and from it. Converted text is
 * built in a standard string and then assigned with an explicit length. Both formatting routes let
 * FormatWideV fill a stack buffer first and copy the result out afterwards.
 */
#include "Generic/CKWString.h"

#include "Generic/CKString.h"
#include "Generic/Utf8.h"
#include "Generic/WideFormat.h"

CKWString CKWString::Mid(std::int32_t index, std::int32_t count) const {
    CKWString result;
    if (GetLength() == 0 || count <= 0 || index < 0 || index >= GetLength()) {
        return result;
    }
    // Comparing with the remaining length avoids computing index + count, which could overflow for
    // a huge count.
    if (count > GetLength() - index) {
        count = GetLength() - index;
    }
    result.Assign(GetData() + index, count);
    return result;
}

std::int32_t CKWString::Format(const char16_t* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::int32_t result = FormatV(format, args);
    va_end(args);
    return result;
}

std::int32_t CKWString::FormatV(const char16_t* format, std::va_list args) {
    char16_t scratch[kFormatScratchChars];
    std::int32_t result = FormatWideV(scratch, kFormatMaxChars, format, args);
    // The old text is replaced only after formatting is done, so an argument may point into this
    // very string, as in s.Format(u"%s!", s.c_str()).
    Assign(scratch);
    return result;
}

CKWString CKWString::FromUtf8(std::string_view utf8) {
    CKWString result;
    result.AssignUtf8(utf8);
    return result;
}

void CKWString::AssignUtf8(std::string_view utf8) {
    std::u16string wide = Utf8ToUtf16(utf8);
    Assign(wide.data(), static_cast<std::int32_t>(wide.size()));
}

std::string CKWString::ToUtf8() const {
    return Utf16ToUtf8(std::u16string_view(c_str(), static_cast<std::size_t>(GetLength())));
}

CKWString operator+(const char16_t* text, const CKWString& string) {
    CKWString result;
    if (text) {
        result.Assign(text);
    }
    result.Append(string);
    return result;
}

CKWString operator+(const CKWString& string, const char16_t* text) {
    CKWString result(string);
    result.Append(text);
    return result;
}

CKWString operator+(const CKWString& a, const CKWString& b) {
    CKWString result(a);
    result.Append(b);
    return result;
}

std::int32_t FormatToBuffer(char16_t* destination, std::int32_t size, const char16_t* format, ...) {
    char16_t scratch[kFormatScratchChars];
    std::va_list args;
    va_start(args, format);
    std::int32_t length = FormatWideV(scratch, kFormatMaxChars, format, args);
    va_end(args);
    // This runs before the check for failure, so destination also receives the text of a cut or
    // failed format.
    if (destination && size >= 1) {
        std::int32_t copied = 0;
        while (copied < size - 1 && scratch[copied] != 0) {
            destination[copied] = scratch[copied];
            ++copied;
        }
        destination[copied] = 0;
    }
    if (length < 0) {
        return -1;
    }
    // With size 8 and 12 formatted characters, 7 are copied and 8 is returned, so for a positive
    // size a result equal to size means the text was shortened.
    return length < size ? length : size;
}

// Null and empty text pass, and so do a lone "-" or ".", because no digit is required.
bool IsNumber(const char16_t* text) {
    if (!text) {
        return true;
    }
    if (*text == u'-') {
        ++text;
    }
    int points = 0;
    for (; *text; ++text) {
        if (*text == u'.') {
            if (++points > 1) {
                return false;
            }
        } else if (*text < u'0' || *text > u'9') {
            return false;
        }
    }
    return true;
}

CKString CKString::FromWide(const CKWString& wide) {
    std::string utf8 = wide.ToUtf8();
    CKString result;
    // The length counts UTF-8 bytes, so it can exceed the number of wide characters.
    result.Assign(utf8.data(), static_cast<std::int32_t>(utf8.size()));
    return result;
}

CKWString CKString::ToWide() const {
    return CKWString::FromUtf8(std::string_view(c_str(), static_cast<std::size_t>(GetLength())));
}

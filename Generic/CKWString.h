#pragma once
// The wide (UTF-16) string every file name, log line, console line and window text passes
// through.
#include "Generic/CKStringBase.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

class CKWString : public CKStringBase<char16_t> {
public:
    CKWString() = default;
    CKWString(const char16_t* text) { Assign(text); }
    // Narrow text is taken as UTF-8 (ASCII included).
    explicit CKWString(const char* utf8) { AssignUtf8(utf8 ? std::string_view(utf8) : ""); }
    CKWString(const CKWString&) = default;
    CKWString(CKWString&&) noexcept = default;
    CKWString& operator=(const CKWString& other) {
        CKStringBase::operator=(other);
        return *this;
    }
    CKWString& operator=(CKWString&& other) noexcept {
        CKStringBase::operator=(static_cast<CKStringBase&&>(other));
        return *this;
    }
    CKWString& operator=(const char16_t* text) {
        Assign(text);
        return *this;
    }

    CKWString& operator+=(const char16_t* text) {
        Append(text);
        return *this;
    }
    CKWString& operator+=(const CKWString& other) {
        Append(other);
        return *this;
    }
    CKWString& operator+=(char16_t character) {
        Append(character);
        return *this;
    }

    // Up to count characters from index; empty when nothing of the text lies there.
    CKWString Mid(std::int32_t index, std::int32_t count) const;

    // printf-style formatting (see WideFormat.h for the conversions). Returns the number of
    // characters produced, or -1 when the output was cut at kFormatMaxChars or formatting failed;
    // the text produced up to then is kept either way.
    std::int32_t Format(const char16_t* format, ...);
    std::int32_t FormatV(const char16_t* format, std::va_list args);

    static CKWString FromUtf8(std::string_view utf8);
    void AssignUtf8(std::string_view utf8);
    std::string ToUtf8() const;
};

CKWString operator+(const char16_t* text, const CKWString& string);
CKWString operator+(const CKWString& string, const char16_t* text);
CKWString operator+(const CKWString& a, const CKWString& b);

// Formats into a scratch buffer, then copies at most size - 1 characters into destination and
// terminates it (nothing when size is below 1). Returns the smaller of the formatted length and
// size, or -1 when formatting failed or was cut.
std::int32_t FormatToBuffer(char16_t* destination, std::int32_t size, const char16_t* format, ...);

// One optional leading minus, then only decimal digits and at most one decimal point.
bool IsNumber(const char16_t* text);

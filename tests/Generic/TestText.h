#pragma once
// Readable failure output for wide strings in the Generic tests.
#include "Generic/CKWString.h"

#include <string>

inline std::string U8(const CKWString& text) {
    return text.ToUtf8();
}
inline std::string U8(const char16_t* text) {
    return CKWString(text).ToUtf8();
}

#pragma once
// The narrow twin of CKWString, for text that a file or a platform interface wants as bytes.
#include "Generic/CKStringBase.h"

class CKWString;

class CKString : public CKStringBase<char> {
public:
    CKString() = default;
    CKString(const char* text) { Assign(text); }
    CKString(const CKString&) = default;
    CKString(CKString&&) noexcept = default;
    CKString& operator=(const CKString& other) {
        CKStringBase::operator=(other);
        return *this;
    }
    CKString& operator=(CKString&& other) noexcept {
        CKStringBase::operator=(static_cast<CKStringBase&&>(other));
        return *this;
    }
    CKString& operator=(const char* text) {
        Assign(text);
        return *this;
    }
    CKString& operator+=(const char* text) {
        Append(text);
        return *this;
    }
    CKString& operator+=(char character) {
        Append(character);
        return *this;
    }

    // UTF-8 to and from the wide string.
    static CKString FromWide(const CKWString& wide);
    CKWString ToWide() const;
};

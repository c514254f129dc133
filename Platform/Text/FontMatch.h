#pragma once
// Which font file serves a font description: fontconfig's match on the desktop, the fonts the
// site ships in the browser (Platform/Web/WebFontMatch.cpp). Internal to the text layer.
#include "Platform/Text/TextTypes.h"

#include <string>

namespace Platform {

struct FontFileMatch {
    std::string file;
    int faceIndex = 0;
};

// False when no scalable face can be found at all.
bool MatchFontFile(const FontDesc& desc, FontFileMatch& match);

// The face name of a description as UTF-8 (empty when none is given).
std::string FontFaceNameUtf8(const FontDesc& desc);

} // namespace Platform

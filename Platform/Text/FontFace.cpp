/*
 * Opens the font file that MatchFontFile picks and keeps the FreeType face together with the
 * library instance it lives in, so that one object releases both. Open hands that object out only
 * when the face is scalable.
 */
#include "Platform/Text/FontFace.h"

#include "Generic/CKWString.h"

#include "Platform/Text/FontMatch.h"

namespace Platform {

std::string FontFaceNameUtf8(const FontDesc& desc) {
    // One unit longer than the loop can fill and zeroed, so a name that uses all 32 units still
    // ends in a terminator.
    char16_t name[33] = {};
    for (int i = 0; i < 32 && desc.faceName[i]; ++i) {
        name[i] = desc.faceName[i];
    }
    return CKWString(name).ToUtf8();
}

KResult FontFace::Open(const FontDesc& desc, std::unique_ptr<FontFace>& face) {
    face.reset();
    FontFileMatch match;
    if (!MatchFontFile(desc, match)) {
        return E_FAIL;
    }
    const int index = match.faceIndex;
    std::unique_ptr<FontFace> opened(new FontFace);
    opened->m_fileName = match.file;
    // From here on a failing return destroys opened, and its destructor skips handles that are
    // null.
    if (FT_Init_FreeType(&opened->m_library) != 0) {
        opened->m_library = nullptr;
        return E_FAIL;
    }
    if (FT_New_Face(opened->m_library, opened->m_fileName.c_str(), index, &opened->m_face) != 0) {
        opened->m_face = nullptr;
        return E_FAIL;
    }
    if (!FT_IS_SCALABLE(opened->m_face)) {
        return E_FAIL;
    }
    FT_Select_Charmap(opened->m_face, FT_ENCODING_UNICODE);
    face = std::move(opened);
    return S_OK;
}

FontFace::~FontFace() {
    // The face goes first because it belongs to the library.
    if (m_face) {
        FT_Done_Face(m_face);
    }
    if (m_library) {
        FT_Done_FreeType(m_library);
    }
}

} // namespace Platform

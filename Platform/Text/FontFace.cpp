/*
 * Turns a font description into an open FreeType face. Open describes the wanted font as a
 * fontconfig pattern, takes the file and face index of the best match, and opens them with a
 * FreeType library owned by the new object. The caller's pointer is cleared first and filled last,
 * so a failure leaves it null.
 */
#include "Platform/Text/FontFace.h"

#include "Generic/CKWString.h"

#include <fontconfig/fontconfig.h>

namespace Platform {
namespace {

// Owns a fontconfig pattern.
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// Copies at most 32 characters into a zeroed buffer of 33, so a name that fills its field without
// a terminator still ends properly.
std::string FaceNameUtf8(const FontDesc& desc) {
    char16_t name[33] = {};
    for (int i = 0; i < 32 && desc.faceName[i]; ++i) {
        name[i] = desc.faceName[i];
    }
    return CKWString(name).ToUtf8();
}

// Weights are given on the 100..900 scale of the original font descriptions.
int FontconfigWeight(std::uint32_t weight) {
    if (weight == 0) {
        weight = FontWeight::Normal;
    }
    // Fontconfig has its own weight scale: 400 becomes 80 and 700 becomes 200.
    return FcWeightFromOpenType(static_cast<int>(weight > 1000 ? 1000 : weight));
}

} // namespace

KResult FontFace::Open(const FontDesc& desc, std::unique_ptr<FontFace>& face) {
    face.reset();
    if (!FcInit()) {
        return E_FAIL;
    }
    Pattern pattern(FcPatternCreate());
    if (!pattern) {
        return E_OUTOFMEMORY;
    }
    const std::string family = FaceNameUtf8(desc);
    if (!family.empty()) {
        FcPatternAddString(pattern.get(), FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FontconfigWeight(desc.weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, desc.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // A preference in the matching, not a filter, which is why the opened face is tested again
    // below.
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match) {
        return E_FAIL;
    }
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) {
        return E_FAIL;
    }
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);

    std::unique_ptr<FontFace> opened(new FontFace);
    // The string belongs to the matched pattern, so it is copied before that pattern is destroyed.
    opened->m_fileName = reinterpret_cast<const char*>(file);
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

// Also cleans up after a failed Open, hence the null tests. The face goes first, because closing
// the library frees its faces too.
FontFace::~FontFace() {
    if (m_face) {
        FT_Done_Face(m_face);
    }
    if (m_library) {
        FT_Done_FreeType(m_library);
    }
}

} // namespace Platform

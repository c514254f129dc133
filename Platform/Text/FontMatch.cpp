/*
 * Turns a font description into a fontconfig query and reports the file and face index of the best
 * match. Both patterns are held by smart pointers, so early returns free them too.
 */
#include "Platform/Text/FontMatch.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace Platform {
namespace {

// Owns a fontconfig pattern.
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// Weights are given on the 100..900 scale of the original font descriptions.
int FontconfigWeight(std::uint32_t weight) {
    // Zero stands for normal weight, and values above 1000 are capped before the conversion to
    // fontconfig's own scale: 1200 is converted as 1000.
    if (weight == 0) {
        weight = FontWeight::Normal;
    }
    return FcWeightFromOpenType(static_cast<int>(weight > 1000 ? 1000 : weight));
}

} // namespace

bool MatchFontFile(const FontDesc& desc, FontFileMatch& match) {
    if (!FcInit()) {
        return false;
    }
    Pattern pattern(FcPatternCreate());
    if (!pattern) {
        return false;
    }
    const std::string family = FontFaceNameUtf8(desc);
    // Without a name the query carries no family, and fontconfig's substitutions decide.
    if (!family.empty()) {
        FcPatternAddString(pattern.get(), FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FontconfigWeight(desc.weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, desc.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // FcFontMatch expects a pattern that has been through both substitutions: the configuration's
    // rules, then defaults for what is still unset.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern found(FcFontMatch(nullptr, pattern.get(), &result));
    if (!found) {
        return false;
    }
    FcChar8* file = nullptr;
    if (FcPatternGetString(found.get(), FC_FILE, 0, &file) != FcResultMatch || !file) {
        return false;
    }
    // The string belongs to found, so it is copied before that pattern is destroyed.
    match.file = reinterpret_cast<const char*>(file);
    match.faceIndex = 0;
    FcPatternGetInteger(found.get(), FC_INDEX, 0, &match.faceIndex);
    return true;
}

} // namespace Platform

// The browser has no fontconfig: the site ships the Liberation faces, which are metric-compatible
// with the faces the production names, in fonts/ beside the program, and this table picks one by
// weight and slant as fontconfig's match does on the desktop.
#include "Platform/Text/FontMatch.h"

#include "Generic/ProgramFolders.h"

#include <cstdio>

namespace Platform {
namespace {

// Weights from this on are bold, as fontconfig rounds them to the faces there are.
constexpr std::uint32_t kBoldFrom = 600;

const char* FaceFile(bool bold, bool italic) {
    static const char* const files[2][2] = {
        {"LiberationSans-Regular.ttf", "LiberationSans-Italic.ttf"},
        {"LiberationSans-Bold.ttf", "LiberationSans-BoldItalic.ttf"},
    };
    return files[bold ? 1 : 0][italic ? 1 : 0];
}

bool Readable(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    std::fclose(file);
    return true;
}

} // namespace

bool MatchFontFile(const FontDesc& desc, FontFileMatch& match) {
    const bool bold = desc.weight >= kBoldFrom;
    match.file = MediaFolder() + "fonts/" + FaceFile(bold, desc.italic != 0);
    match.faceIndex = 0;
    return Readable(match.file);
}

} // namespace Platform

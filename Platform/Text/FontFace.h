#pragma once
// A FreeType face found from a font description (through FontMatch). Internal to the text layer.
#include <memory>
#include <string>

#include "Generic/ResultCodes.h"
#include "Platform/Text/TextTypes.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace Platform {

class FontFace {
public:
    // Matches the face name, weight and slant (a name that is not known falls back to its
    // metric-compatible or default face) and opens the file.
    static KResult Open(const FontDesc& desc, std::unique_ptr<FontFace>& face);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    FT_Face Get() const { return m_face; }
    const std::string& GetFileName() const { return m_fileName; }

private:
    FontFace() = default;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    std::string m_fileName;
};

} // namespace Platform

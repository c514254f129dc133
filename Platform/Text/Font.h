#pragma once
// A font of one face and pixel height, found through fontconfig ("Arial" gives its metric twin),
// rasterised by FreeType into glyph atlases on the device, drawn as textured quads.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Generic/ResultCodes.h"
#include "Platform/GL/DeviceTypes.h"
#include "Platform/Text/TextTypes.h"

namespace Platform {

class Device;
class Sprite;
class Texture;
class FontFace;

class Font {
public:
    // E_FAIL when no face can be found or opened.
    static KResult Create(Device& device, const FontDesc& desc, std::unique_ptr<Font>& font);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Draws count characters of text (-1: up to its terminator) into the rectangle with the
    // TextFormat flags and the colour 0xAARRGGBB, through the sprite when one is given and begun
    // (else at once). Returns the height of the text in pixels, 0 when nothing could be laid out.
    std::int32_t DrawText(Sprite* sprite, const char16_t* text, std::int32_t count, Rect* rect,
                          std::uint32_t format, std::uint32_t color);

    const FontDesc& GetDesc() const { return m_desc; }
    // Pixels from one line's top to the next one's, and from the top of a line to its baseline.
    std::int32_t GetLineHeight() const { return m_lineHeight; }
    std::int32_t GetAscent() const { return m_ascent; }
    // The file fontconfig chose, for diagnostics.
    const char* GetFileName() const;
    std::uint32_t GetAtlasPageCount() const { return static_cast<std::uint32_t>(m_pages.size()); }

    KResult OnLostDevice();
    KResult OnResetDevice();

private:
    struct Glyph {
        bool present;
        std::uint32_t page;
        std::int32_t x, y;          // place in the page
        std::int32_t width, height; // bitmap size
        std::int32_t left, top;     // bitmap offset from the pen on the baseline (top: up)
        std::int32_t advance;       // pixels
    };
    struct Page {
        std::shared_ptr<Texture> texture;
        std::vector<std::uint32_t> pixels; // the CPU copy uploaded when dirty
        std::int32_t shelfX = 0, shelfY = 0, shelfHeight = 0;
        bool dirty = false;
    };

    Font(Device& device, const FontDesc& desc, std::unique_ptr<FontFace> face);
    const Glyph* GetGlyph(char32_t code);
    bool PlaceGlyph(std::int32_t width, std::int32_t height, std::uint32_t& page, std::int32_t& x,
                    std::int32_t& y);
    KResult UploadPages();

    Device* m_device;
    FontDesc m_desc;
    std::unique_ptr<FontFace> m_face;
    std::int32_t m_lineHeight = 0;
    std::int32_t m_ascent = 0;
    std::int32_t m_pageSize = 0;
    std::unordered_map<char32_t, Glyph> m_glyphs;
    std::vector<Page> m_pages;
};

} // namespace Platform

#pragma once
// Numbers and records the text drawing speaks: the format flags of a text rectangle, the flags of
// a sprite batch and the description a font is created from.
#include <cstdint>

namespace Platform {

// Format flags of Font::DrawText.
namespace TextFormat {
constexpr std::uint32_t Top = 0x000;
constexpr std::uint32_t Left = 0x000;
constexpr std::uint32_t Center = 0x001;
constexpr std::uint32_t Right = 0x002;
constexpr std::uint32_t VCenter = 0x004; // single line only
constexpr std::uint32_t Bottom = 0x008;  // single line only
constexpr std::uint32_t WordBreak = 0x010;
constexpr std::uint32_t SingleLine = 0x020; // line breaks do not break the line
constexpr std::uint32_t ExpandTabs = 0x040;
constexpr std::uint32_t NoClip = 0x100;   // the rectangle places the text but does not cut it
constexpr std::uint32_t CalcRect = 0x400; // measure only: the rectangle gets the text's extent
} // namespace TextFormat

// Flags of Sprite::Begin.
namespace SpriteFlag {
constexpr std::uint32_t DoNotSaveState = 0x01;
constexpr std::uint32_t AlphaBlend = 0x10;
constexpr std::uint32_t SortTexture = 0x20;
} // namespace SpriteFlag

namespace FontWeight {
constexpr std::int32_t Normal = 400;
constexpr std::int32_t Bold = 700;
} // namespace FontWeight

// What a font is made from. Heights are in pixels: a positive height is the cell (ascent plus
// descent), a negative one the character height (the em). Width 0 keeps the face's proportions.
struct FontDesc {
    std::int32_t height;
    std::uint32_t width;
    std::uint32_t weight;
    std::uint32_t mipLevels;
    std::int32_t italic;
    std::uint8_t charSet;
    std::uint8_t outputPrecision;
    std::uint8_t quality;
    std::uint8_t pitchAndFamily;
    char16_t faceName[32]; // terminated
};

// A vertex of an extruded text mesh: position, normal, colour (0xAARRGGBB).
struct TextMeshVertex {
    static constexpr std::uint32_t kFormat = 0x052;
    float x, y, z;
    float nx, ny, nz;
    std::uint32_t color;
};
static_assert(sizeof(TextMeshVertex) == 28);

} // namespace Platform

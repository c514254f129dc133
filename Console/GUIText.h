#pragma once
// The one way the on-screen tools put text on the screen: a line of the font set's font of a
// pixel height, its top-left corner at a point, never clipped.
#include "Generic/ResultCodes.h"

#include <cstdint>

class CKFontSet;
namespace Platform {
class Sprite;
}

// Draws count characters of text (-1: up to its terminator) through the sprite when one is given
// (it must be begun), else at once. E_NOINTERFACE without a font set or when the font of that
// height has no device font.
KResult DrawGUIText(CKFontSet* fonts, std::int32_t height, Platform::Sprite* sprite,
                    const char16_t* text, std::int32_t count, float x, float y,
                    std::uint32_t colour);

// The width in pixels of count characters of text (-1: up to its terminator) in the font of that
// height, as DrawGUIText would draw them; 0 without a font.
std::int32_t GUITextWidth(CKFontSet* fonts, std::int32_t height, const char16_t* text,
                          std::int32_t count);
// Pixels from the top of a line of the font of that height to the top of the next; 0 without a
// font.
std::int32_t GUILineHeight(CKFontSet* fonts, std::int32_t height);

// How much larger the tools draw on a back buffer of that height than at 720 rows: 1 up to 1079
// rows, then in half steps (1.5 at 1080, 2 at 1440, 3 at 2160), so that their text and boxes
// stay as large on the screen and their lines on whole pixels.
float GUIScale(std::int32_t backBufferHeight);
// A font height of the tools at that scale, in whole pixels.
std::int32_t GUIFontHeight(std::int32_t height, float scale);

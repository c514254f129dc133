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

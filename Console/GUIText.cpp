/*
 * Draws and measures tool text with the font that the font set returns for a pixel height. Drawing
 * and measuring pass the same alignment flags to the device font, so a measured width fits the
 * text as drawn. The two scale functions supply the factor and the font heights for larger back
 * buffers.
 */
#include "Console/GUIText.h"

#include "Engine/CKFont.h"
#include "Engine/CKFontSet.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/TextTypes.h"

KResult DrawGUIText(CKFontSet* fonts, std::int32_t height, Platform::Sprite* sprite,
                    const char16_t* text, std::int32_t count, float x, float y,
                    std::uint32_t colour) {
    if (fonts == nullptr || text == nullptr)
        return E_NOINTERFACE;
    CKFont* font = fonts->GetFont(height);
    if (font == nullptr || !font->m_font)
        return E_NOINTERFACE;
    // Text rectangles are whole pixels; positions are truncated like the original's casts.
    const std::int32_t left = static_cast<std::int32_t>(x);
    const std::int32_t top = static_cast<std::int32_t>(y);
    // The rectangle is empty and gives just the corner; NoClip lets the text extend beyond it.
    Platform::Rect rect{left, top, left, top};
    font->m_font->DrawText(sprite, text, count, &rect,
                           Platform::TextFormat::Left | Platform::TextFormat::Top |
                               Platform::TextFormat::NoClip,
                           colour);
    return S_OK;
}

std::int32_t GUITextWidth(CKFontSet* fonts, std::int32_t height, const char16_t* text,
                          std::int32_t count) {
    if (fonts == nullptr || text == nullptr)
        return 0;
    CKFont* font = fonts->GetFont(height);
    if (font == nullptr || !font->m_font)
        return 0;
    Platform::Rect rect{0, 0, 0, 0};
    // CalcRect makes the call store the text's extent in rect instead of drawing, so no sprite is
    // needed.
    font->m_font->DrawText(nullptr, text, count, &rect,
                           Platform::TextFormat::Left | Platform::TextFormat::Top |
                               Platform::TextFormat::NoClip | Platform::TextFormat::CalcRect,
                           0u);
    return rect.right - rect.left;
}

std::int32_t GUILineHeight(CKFontSet* fonts, std::int32_t height) {
    CKFont* font = fonts != nullptr ? fonts->GetFont(height) : nullptr;
    return font != nullptr && font->m_font ? font->m_font->GetLineHeight() : 0;
}

float GUIScale(std::int32_t backBufferHeight) {
    // The integer division drops partial steps: 1079 rows give 2158 / 720 = 2, 1080 give 3.
    const std::int32_t halfSteps = backBufferHeight * 2 / 720;
    return halfSteps < 2 ? 1.0f : static_cast<float>(halfSteps) * 0.5f;
}

std::int32_t GUIFontHeight(std::int32_t height, float scale) {
    // Adding 0.5 rounds to nearest: 15 at scale 1.5 is 22.5 and becomes 23.
    return static_cast<std::int32_t>(static_cast<float>(height) * scale + 0.5f);
}

#pragma once
// One screen font of a pixel height; callers draw with its device font (m_font->DrawText).
#include "Generic/CKWString.h"
#include "Generic/ResultCodes.h"
#include "Platform/Text/TextTypes.h"

#include <cstdint>
#include <memory>

class CKD3DWindow;

namespace Platform {
class Font;
}

class CKFont {
public:
    explicit CKFont(CKD3DWindow* window);
    ~CKFont();
    CKFont(const CKFont&) = delete;
    CKFont& operator=(const CKFont&) = delete;

    // Keeps the parameters and creates the device font from them (the face name cut to 31
    // characters). E_NOINTERFACE without a window; the creation's failure leaves no device font.
    KResult Create(std::int32_t height, std::int32_t width, std::int32_t weight,
                   std::int32_t mipLevels, std::int32_t italic, std::int32_t charSet,
                   std::int32_t outputPrecision, std::int32_t quality, std::int32_t pitchAndFamily,
                   const char16_t* faceName);

    KResult OnLostDevice();
    KResult OnResetDevice();

    CKD3DWindow* m_window = nullptr;
    // May be absent: callers check before drawing.
    std::unique_ptr<Platform::Font> m_font;
    Platform::FontDesc m_description{};
    // Handles of a system font, kept for a system text path; nothing creates them.
    void* m_deviceContext = nullptr;
    void* m_systemFont = nullptr;
    std::int32_t m_height = 0;
    std::int32_t m_width = 0;
    std::int32_t m_weight = 400;
    std::int32_t m_mipLevels = 1;
    std::int32_t m_italic = 0;
    std::int32_t m_charSet = 1;
    std::int32_t m_outputPrecision = 0;
    std::int32_t m_quality = 4;
    std::int32_t m_pitchAndFamily = 0;
    CKWString m_faceName{u"Arial"};
};

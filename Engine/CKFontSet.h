#pragma once
// Fonts of one description by pixel height, each created on first request and kept for the run.
#include "Generic/CKArray.h"
#include "Generic/CKWString.h"
#include "Generic/ResultCodes.h"

#include <cstdint>

class CKD3DWindow;
class CKFont;

class CKFontSet {
public:
    struct sFontEntry {
        CKFont* font;
        bool created;
    };

    explicit CKFontSet(CKD3DWindow* window);
    ~CKFontSet();
    CKFontSet(const CKFontSet&) = delete;
    CKFontSet& operator=(const CKFontSet&) = delete;

    // The font of that pixel height, created on first request (a failed creation stays in the set
    // without a device font). Null without a window, for a negative height, or when memory runs
    // out.
    CKFont* GetFont(std::int32_t height);

    // The device fonts keep their glyphs in managed textures; these pass the cycle on anyway.
    KResult OnLostDevice();
    KResult OnResetDevice();

    CKD3DWindow* m_window = nullptr;
    CKArray<sFontEntry> m_fonts;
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

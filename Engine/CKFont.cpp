/*
 * Create stores the requested parameters, converts them into a font description and has the device
 * font made from that. Loss and reset are passed on to the device font, and count as success when
 * there is none.
 */
#include "Engine/CKFont.h"

#include "Engine/CKD3DWindow.h"
#include "Platform/Text/Font.h"

CKFont::CKFont(CKD3DWindow* window) : m_window(window) {}

CKFont::~CKFont() = default;

KResult CKFont::Create(std::int32_t height, std::int32_t width, std::int32_t weight,
                       std::int32_t mipLevels, std::int32_t italic, std::int32_t charSet,
                       std::int32_t outputPrecision, std::int32_t quality,
                       std::int32_t pitchAndFamily, const char16_t* faceName) {
    // No system font is ever made here; the handles only ever hold nothing.
    m_deviceContext = nullptr;
    // Cleared ahead of the window check, so even a refused call leaves both handles null.
    m_systemFont = nullptr;
    if (!m_window || !m_window->m_device) {
        return E_NOINTERFACE;
    }
    // These keep the values as passed, including negatives that the description below clamps.
    m_height = height;
    m_width = width;
    m_weight = weight;
    m_mipLevels = mipLevels;
    m_italic = italic;
    m_charSet = charSet;
    m_outputPrecision = outputPrecision;
    m_quality = quality;
    m_pitchAndFamily = pitchAndFamily;
    m_faceName = faceName ? faceName : u"";

    m_description = Platform::FontDesc{};
    m_description.height = height;
    // Negative values become 0 before the unsigned cast, which would turn -1 into 4294967295.
    // Height is copied with its sign.
    m_description.width = static_cast<std::uint32_t>(width < 0 ? 0 : width);
    m_description.weight = static_cast<std::uint32_t>(weight < 0 ? 0 : weight);
    m_description.mipLevels = static_cast<std::uint32_t>(mipLevels < 0 ? 0 : mipLevels);
    m_description.italic = italic;
    // The narrowing casts keep only the low eight bits, so 256 would become 0.
    m_description.charSet = static_cast<std::uint8_t>(charSet);
    m_description.outputPrecision = static_cast<std::uint8_t>(outputPrecision);
    m_description.quality = static_cast<std::uint8_t>(quality);
    m_description.pitchAndFamily = static_cast<std::uint8_t>(pitchAndFamily);
    // At most 31 characters and the terminator.
    const std::int32_t length = m_faceName.GetLength() < 31 ? m_faceName.GetLength() : 31;
    for (std::int32_t i = 0; i < length; ++i) {
        m_description.faceName[i] = m_faceName[i];
    }
    // For a 40-character name, indices 0 to 30 are copied and the terminator lands at index 31.
    m_description.faceName[length] = 0;

    m_font.reset();
    // The earlier device font is already gone here, so raw pointers taken from m_font before this
    // call are no longer valid.
    return Platform::Font::Create(*m_window->m_device, m_description, m_font);
}

KResult CKFont::OnLostDevice() {
    return m_font ? m_font->OnLostDevice() : S_OK;
}

KResult CKFont::OnResetDevice() {
    return m_font ? m_font->OnResetDevice() : S_OK;
}

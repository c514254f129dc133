/*
 * Uses the pixel height itself as the array index, so lookup needs no search but the array grows
 * to the largest height requested. GetFont fills a slot from the set's shared description fields,
 * and changing those fields later does not alter fonts already made.
 */
#include "Engine/CKFontSet.h"

#include "Engine/CKFont.h"

#include <limits>
#include <new>

CKFontSet::CKFontSet(CKD3DWindow* window) : m_window(window) {}

CKFontSet::~CKFontSet() {
    for (sFontEntry& entry : m_fonts) {
        if (entry.created) {
            delete entry.font;
        }
        entry.font = nullptr;
    }
    m_fonts.RemoveAll();
}

CKFont* CKFontSet::GetFont(std::int32_t height) {
    // The largest value is refused because the growth below computes height - count + 1, which
    // would overflow on an empty set.
    if (!m_window || height < 0 || height == std::numeric_limits<std::int32_t>::max()) {
        return nullptr;
    }
    const std::int32_t count = m_fonts.GetCount();
    if (count <= height) {
        // Entries are zero-filled: no font, not created.
        if (!m_fonts.InsertAt(count, height - count + 1)) {
            return nullptr;
        }
    }
    sFontEntry& entry = m_fonts[height];
    if (!entry.created) {
        CKFont* font = new (std::nothrow) CKFont(m_window);
        if (!font) {
            return nullptr;
        }
        entry.font = font;
        font->Create(height, m_width, m_weight, m_mipLevels, m_italic, m_charSet, m_outputPrecision,
                     m_quality, m_pitchAndFamily, m_faceName.c_str());
        // Set whatever Create returned, so a failed height is not retried on later requests.
        entry.created = true;
    }
    return entry.font;
}

KResult CKFontSet::OnLostDevice() {
    for (sFontEntry& entry : m_fonts) {
        // Slots below a requested height may never have been filled, so gaps are skipped.
        if (entry.created && entry.font) {
            entry.font->OnLostDevice();
        }
    }
    return S_OK;
}

KResult CKFontSet::OnResetDevice() {
    for (sFontEntry& entry : m_fonts) {
        if (entry.created && entry.font) {
            entry.font->OnResetDevice();
        }
    }
    return S_OK;
}

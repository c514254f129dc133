/*
 * Keeps the table of held keys consistent: each press or release writes one byte, then recomputes
 * the side-neutral Shift, Control and Alt bytes from their sided ones. Queries and copies read
 * that same table.
 */
#include "Platform/SDL/KeyState.h"

#include "Platform/SDL/KeyCodes.h"

#include <algorithm>

namespace Platform {

void KeyState::Press(std::uint8_t virtualKey) {
    Set(virtualKey, true);
}

void KeyState::Release(std::uint8_t virtualKey) {
    Set(virtualKey, false);
}

void KeyState::Set(std::uint8_t virtualKey, bool down) {
    // 0 stands for a key without a virtual code, so it must not mark an entry as held.
    if (virtualKey == 0) {
        return;
    }
    m_bytes[virtualKey] = down ? DownBit : 0;
    // Recomputed after the write, so with both Shifts down, releasing the left one leaves Shift at
    // 0x80. A neutral code written directly is overwritten here by its sides.
    UpdateSideNeutral(VirtualKey::Shift, VirtualKey::LeftShift, VirtualKey::RightShift);
    UpdateSideNeutral(VirtualKey::Control, VirtualKey::LeftControl, VirtualKey::RightControl);
    UpdateSideNeutral(VirtualKey::Alt, VirtualKey::LeftAlt, VirtualKey::RightAlt);
}

void KeyState::UpdateSideNeutral(std::uint8_t neutral, std::uint8_t left, std::uint8_t right) {
    m_bytes[neutral] = (IsDown(left) || IsDown(right)) ? DownBit : 0;
}

std::uint16_t KeyState::ButtonAndModifierFlags() const {
    struct FlagSource {
        std::uint8_t virtualKey;
        std::uint16_t flag;
    };
    static constexpr FlagSource sources[] = {
        {VirtualKey::LeftButton, LeftButtonFlag},
        {VirtualKey::RightButton, RightButtonFlag},
        {VirtualKey::Shift, ShiftFlag},
        {VirtualKey::Control, ControlFlag},
        {VirtualKey::MiddleButton, MiddleButtonFlag},
        {VirtualKey::ExtraButton1, ExtraButton1Flag},
        {VirtualKey::ExtraButton2, ExtraButton2Flag},
    };
    std::uint16_t flags = 0;
    for (const FlagSource& source : sources) {
        // With the left button and Control held, the result is 0x0001 | 0x0008 = 0x0009.
        if (IsDown(source.virtualKey)) {
            flags |= source.flag;
        }
    }
    return flags;
}

void KeyState::CopyTo(std::uint8_t (&table)[256]) const {
    std::copy(m_bytes.begin(), m_bytes.end(), table);
}

} // namespace Platform

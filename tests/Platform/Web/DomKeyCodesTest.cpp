#include "Platform/Web/DomKeyCodes.h"

#include "Platform/SDL/KeyCodes.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct DomKeyCase {
    std::string_view code;
    std::uint8_t virtualKey;
};

// A browser's KeyboardEvent.code to the virtual key the engine compares against: the ends of
// each run (where an off-by-one shows), the keys the production and its tools use, and names
// that only look like codes.
constexpr DomKeyCase kCases[] = {
    {"KeyA", 0x41},
    {"KeyZ", 0x5A},
    {"Digit0", 0x30},
    {"Digit1", 0x31},
    {"Digit9", 0x39},
    {"Numpad0", 0x60},
    {"Numpad9", 0x69},
    {"F1", 0x70},
    {"F12", 0x7B},
    {"F13", 0x7C},
    {"F24", 0x87},
    {"Escape", 27},
    {"Enter", 13},
    {"NumpadEnter", 13},
    {"Tab", 9},
    {"Backspace", 8},
    {"Space", 0x20},
    {"PageUp", 0x21},
    {"ArrowDown", 0x28},
    {"Delete", 0x2E},
    {"Backquote", 0xDC},
    {"Backslash", 0xDC},
    {"IntlBackslash", 0xE2},
    {"ShiftLeft", 0xA0},
    {"ShiftRight", 0xA1},
    {"ControlLeft", 0xA2},
    {"AltRight", 0xA5},
    {"", 0},
    {"Key", 0},
    {"Keya", 0},
    {"KeyAB", 0},
    {"Digit", 0},
    {"Digit10", 0},
    {"Digit01", 0},
    {"F0", 0},
    {"F25", 0},
    {"F1x", 0},
    {"Numpad10", 0},
    {"escape", 0},
    {"Unidentified", 0},
};

TEST(DomKeyCodes, MapThroughTheOneKeyTable) {
    for (const DomKeyCase& key : kCases) {
        EXPECT_EQ(Platform::VirtualKeyFromScancode(Platform::ScancodeFromDomCode(key.code)),
                  key.virtualKey)
            << "code \"" << key.code << "\"";
    }
}

} // namespace

/*
 * Checks the two code translations used for keyboard input against fixed tables: SDL scancodes to
 * virtual keys, and left or right modifiers to the single code that events carry. Both are plain
 * lookups without state, so a new key needs only a new row.
 */
#include "Platform/SDL/KeyCodes.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

struct KeyCase {
    // A plain int, so the table can also hold values outside SDL's range: -1 and SDL_NUM_SCANCODES
    // must give 0 instead of reading past a table.
    int scancode;
    // Zero means that the key has no code. Codes may repeat: both Enter keys give 13, and grave
    // and backslash both give 0xDC, so the mapping cannot be reversed.
    std::uint8_t virtualKey;
};

// The codes the engine's input operations compare against.
constexpr KeyCase keyCases[] = {
    {SDL_SCANCODE_ESCAPE, 27},
    {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_RETURN, 13},
    {SDL_SCANCODE_KP_ENTER, 13},
    {SDL_SCANCODE_BACKSPACE, 8},
    {SDL_SCANCODE_SPACE, 0x20},
    {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_PAGEDOWN, 0x22},
    {SDL_SCANCODE_END, 0x23},
    {SDL_SCANCODE_HOME, 0x24},
    {SDL_SCANCODE_LEFT, 0x25},
    {SDL_SCANCODE_UP, 0x26},
    {SDL_SCANCODE_RIGHT, 0x27},
    {SDL_SCANCODE_DOWN, 0x28},
    {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_DELETE, 0x2E},
    {SDL_SCANCODE_0, 0x30},
    {SDL_SCANCODE_1, 0x31},
    {SDL_SCANCODE_9, 0x39},
    {SDL_SCANCODE_A, 0x41},
    {SDL_SCANCODE_D, 0x44},
    {SDL_SCANCODE_E, 0x45},
    {SDL_SCANCODE_P, 0x50},
    {SDL_SCANCODE_Q, 0x51},
    {SDL_SCANCODE_S, 0x53},
    {SDL_SCANCODE_W, 0x57},
    {SDL_SCANCODE_Z, 0x5A},
    {SDL_SCANCODE_F1, 0x70},
    {SDL_SCANCODE_F5, 0x74},
    {SDL_SCANCODE_F12, 0x7B},
    {SDL_SCANCODE_LSHIFT, 0xA0},
    {SDL_SCANCODE_RSHIFT, 0xA1},
    {SDL_SCANCODE_LCTRL, 0xA2},
    {SDL_SCANCODE_RCTRL, 0xA3},
    {SDL_SCANCODE_GRAVE, 0xDC},
    {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_KP_0, 0x60},
    {SDL_SCANCODE_KP_9, 0x69},
    {SDL_SCANCODE_UNKNOWN, 0},
    {SDL_SCANCODE_MUTE, 0},
    {-1, 0},
    {SDL_NUM_SCANCODES, 0},
};

TEST(KeyCodesTest, ScancodesMapToTheEnginesVirtualKeys) {
    for (const KeyCase& c : keyCases) {
        EXPECT_EQ(Platform::VirtualKeyFromScancode(c.scancode), c.virtualKey)
            << "scancode " << c.scancode;
    }
}

TEST(KeyCodesTest, SidedModifiersHaveSideNeutralEventCodes) {
    // The left and right codes of each pair collapse into one, such as 0xA2 and 0xA3 into 0x11.
    // The last two rows show that other keys pass through unchanged.
    constexpr std::uint8_t cases[][2] = {{0xA0, 0x10}, {0xA1, 0x10}, {0xA2, 0x11}, {0xA3, 0x11},
                                         {0xA4, 0x12}, {0xA5, 0x12}, {0x41, 0x41}, {0x1B, 0x1B}};
    for (const auto& c : cases) {
        EXPECT_EQ(Platform::SideNeutralVirtualKey(c[0]), c[1]) << int(c[0]);
    }
}

} // namespace

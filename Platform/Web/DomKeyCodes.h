#pragma once
// The browser names physical keys by the strings of KeyboardEvent.code ("KeyA", "Digit1",
// "ShiftLeft"); the engine's one key table (Platform/SDL/KeyCodes) takes USB HID usages, which
// SDL's scancodes are. This is the step between the two, so the canvas's keys land on the same
// virtual keys as the desktop's.
#include <string_view>

namespace Platform {

// The scancode (USB HID usage) of a KeyboardEvent.code; 0 for codes with none.
int ScancodeFromDomCode(std::string_view code);

} // namespace Platform

#pragma once
// One window-system event in the terms the engine's input operations take.
#include <cstdint>

namespace Platform {

enum class EventType : std::uint8_t {
    KeyDown,     // virtualKey, repeat
    KeyUp,       // virtualKey
    Char,        // character: one UTF-16 code unit of typed text
    MouseMove,   // x, y in client pixels
    MouseDown,   // button, x, y
    MouseUp,     // button, x, y
    MouseWheel,  // wheelDelta (120 a notch, positive away from the user), x, y, keyFlags
    WindowMoved, // x, y: the new screen position of the client area's top-left corner
    Minimised,   // the device stops rendering while the window is iconified
    Restored,    //
    FocusGained, //
    FocusLost,   //
    Quit,        // the user or the program asked the run to end
};

enum class MouseButton : std::uint8_t { None, Left, Right, Middle, Extra1, Extra2 };

struct Event {
    EventType type = EventType::Quit;
    std::uint8_t virtualKey = 0;
    bool repeat = false;
    MouseButton button = MouseButton::None;
    char16_t character = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t wheelDelta = 0;
    std::uint16_t keyFlags = 0;
    std::uint32_t windowId = 0;
};

} // namespace Platform

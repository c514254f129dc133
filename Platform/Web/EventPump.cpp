#include "Platform/Web/EventPump.h"

#include "Generic/Utf8.h"
#include "Platform/GL/PresentArea.h"
#include "Platform/SDL/KeyCodes.h"
#include "Platform/Web/CanvasContext.h"
#include "Platform/Web/DomKeyCodes.h"

#include <emscripten/html5.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string_view>

namespace Platform {
namespace {

// DOM buttons: 0 main, 1 middle (wheel), 2 secondary, 3 back, 4 forward.
MouseButton ButtonFromDom(unsigned short button) {
    switch (button) {
        case 0:
            return MouseButton::Left;
        case 1:
            return MouseButton::Middle;
        case 2:
            return MouseButton::Right;
        case 3:
            return MouseButton::Extra1;
        case 4:
            return MouseButton::Extra2;
        default:
            return MouseButton::None;
    }
}

// Wheel deltas come in pixels, lines or pages; a notch of a mouse wheel is about 100 pixels or
// 3 lines in the browsers we know.
constexpr double kPixelsPerNotch = 100.0;
constexpr double kLinesPerNotch = 3.0;

double WheelNotches(const EmscriptenWheelEvent& wheel) {
    switch (wheel.deltaMode) {
        case DOM_DELTA_PIXEL:
            return wheel.deltaY / kPixelsPerNotch;
        case DOM_DELTA_LINE:
            return wheel.deltaY / kLinesPerNotch;
        default:
            return wheel.deltaY;
    }
}

// The keys the browser keeps for itself (reload, developer tools, its own full screen).
bool LeaveToBrowser(std::uint8_t virtualKey) {
    return virtualKey >= VirtualKey::F1 && virtualKey < VirtualKey::F1 + 24;
}

} // namespace

struct EventPump::Impl {
    KeyState keys;
    std::deque<Event> pending;

    void Push(const Event& event) { pending.push_back(event); }

    PointerState pointer;

    // Pointer positions in the canvas's drawing-buffer pixels, whatever size the page shows it at.
    // The page shows the picture contained in the canvas's box (full screen: the whole screen,
    // with bars where the aspects differ), so the desktop window's rule takes the point back.
    void ToCanvasPixels(long cssX, long cssY, std::int32_t& x, std::int32_t& y) const {
        double cssWidth = 0.0;
        double cssHeight = 0.0;
        int width = 0;
        int height = 0;
        emscripten_get_element_css_size(kCanvasSelector, &cssWidth, &cssHeight);
        emscripten_get_canvas_element_size(kCanvasSelector, &width, &height);
        x = static_cast<std::int32_t>(cssX);
        y = static_cast<std::int32_t>(cssY);
        const PresentArea area =
            FitBackBuffer(static_cast<std::int32_t>(std::lround(cssWidth)),
                          static_cast<std::int32_t>(std::lround(cssHeight)), width, height);
        WindowToBackBuffer(area, width, height, x, y);
    }

    void Track(const Event& event) {
        pointer.x = event.x;
        pointer.y = event.y;
    }

    bool OnKey(int type, const EmscriptenKeyboardEvent& key) {
        const std::uint8_t sided = VirtualKeyFromScancode(ScancodeFromDomCode(key.code));
        if (sided == 0) {
            return false;
        }
        const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
        Push(TakeKey(keys, sided, down, key.repeat != 0));
        if (down) {
            PushTyped(key, sided);
        }
        // The demo sees every key; the browser keeps its shortcuts, the page does not scroll.
        return !LeaveToBrowser(sided) && !key.ctrlKey && !key.metaKey;
    }

    // What a press types: the key's text when it is one character and no shortcut modifier is
    // held, or the control character of the keys that have one.
    void PushTyped(const EmscriptenKeyboardEvent& key, std::uint8_t virtualKey) {
        Event event;
        event.type = EventType::Char;
        if (const char16_t control = ControlCharacterOfKey(virtualKey); control != 0) {
            event.character = control;
            Push(event);
            return;
        }
        if (key.ctrlKey || key.altKey || key.metaKey) {
            return;
        }
        const std::string_view text(key.key, strnlen(key.key, sizeof key.key));
        std::size_t index = 0;
        const char32_t character = DecodeUtf8(text, index);
        // Named keys ("Shift", "ArrowUp") type nothing.
        if (text.empty() || index != text.size()) {
            return;
        }
        char16_t units[2];
        const int count = EncodeUtf16(character, units);
        for (int unit = 0; unit < count; ++unit) {
            event.character = units[unit];
            Push(event);
        }
    }

    bool OnMouse(int type, const EmscriptenMouseEvent& mouse) {
        Event event;
        ToCanvasPixels(mouse.targetX, mouse.targetY, event.x, event.y);
        Track(event);
        if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
            event.type = EventType::MouseMove;
            Push(event);
            return false;
        }
        event.button = ButtonFromDom(mouse.button);
        if (event.button == MouseButton::None) {
            return false;
        }
        keys.Press(VirtualKeyOfButton(event.button));
        event.type = EventType::MouseDown;
        Push(event);
        return false;
    }

    // Heard on the whole window, so that a button let go outside the canvas does not stay down
    // (the desktop window captures the mouse while a button is held). It is released where the
    // pointer last was over the canvas; a release of a button pressed elsewhere is not ours.
    bool OnMouseUp(const EmscriptenMouseEvent& mouse) {
        Event event;
        event.button = ButtonFromDom(mouse.button);
        const std::uint8_t virtualKey = VirtualKeyOfButton(event.button);
        if (event.button == MouseButton::None || !keys.IsDown(virtualKey)) {
            return false;
        }
        keys.Release(virtualKey);
        event.type = EventType::MouseUp;
        event.x = pointer.x;
        event.y = pointer.y;
        Push(event);
        return false;
    }

    bool OnWheel(const EmscriptenWheelEvent& wheel) {
        Event event;
        // Away from the viewer is positive for the engine, negative for the page.
        event.wheelDelta = static_cast<std::int32_t>(std::lround(-WheelNotches(wheel) * 120.0));
        if (event.wheelDelta == 0) {
            return true;
        }
        event.type = EventType::MouseWheel;
        ToCanvasPixels(wheel.mouse.targetX, wheel.mouse.targetY, event.x, event.y);
        event.keyFlags = keys.ButtonAndModifierFlags();
        Push(event);
        return true;
    }

    void OnFocus(bool gained) {
        Event event;
        if (!gained) {
            // Whatever is released elsewhere is never reported to us.
            keys.ReleaseAll();
        }
        event.type = gained ? EventType::FocusGained : EventType::FocusLost;
        Push(event);
    }

    // A hidden page is the desktop's minimised window, which has lost the focus on the way: what
    // is released while another tab is shown is never reported to us either.
    void OnVisibility(bool hidden) {
        if (hidden) {
            OnFocus(false);
        }
        Event event;
        event.type = hidden ? EventType::Minimised : EventType::Restored;
        Push(event);
    }
};

namespace {

EventPump::Impl* Self(void* data) {
    return static_cast<EventPump::Impl*>(data);
}

EM_BOOL KeyCallback(int type, const EmscriptenKeyboardEvent* key, void* data) {
    return Self(data)->OnKey(type, *key) ? EM_TRUE : EM_FALSE;
}
EM_BOOL MouseCallback(int type, const EmscriptenMouseEvent* mouse, void* data) {
    return Self(data)->OnMouse(type, *mouse) ? EM_TRUE : EM_FALSE;
}
EM_BOOL MouseUpCallback(int, const EmscriptenMouseEvent* mouse, void* data) {
    return Self(data)->OnMouseUp(*mouse) ? EM_TRUE : EM_FALSE;
}
EM_BOOL WheelCallback(int, const EmscriptenWheelEvent* wheel, void* data) {
    return Self(data)->OnWheel(*wheel) ? EM_TRUE : EM_FALSE;
}
EM_BOOL FocusCallback(int type, const EmscriptenFocusEvent*, void* data) {
    Self(data)->OnFocus(type == EMSCRIPTEN_EVENT_FOCUS);
    return EM_FALSE;
}
EM_BOOL VisibilityCallback(int, const EmscriptenVisibilityChangeEvent* change, void* data) {
    Self(data)->OnVisibility(change->hidden != 0);
    return EM_FALSE;
}
// Registers the callbacks with data, or (null) removes them.
void Listen(void* data) {
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, data, EM_TRUE, data ? &KeyCallback : nullptr);
    emscripten_set_keyup_callback(window, data, EM_TRUE, data ? &KeyCallback : nullptr);
    emscripten_set_mousedown_callback(kCanvasSelector, data, EM_TRUE,
                                      data ? &MouseCallback : nullptr);
    emscripten_set_mouseup_callback(window, data, EM_TRUE, data ? &MouseUpCallback : nullptr);
    emscripten_set_mousemove_callback(kCanvasSelector, data, EM_TRUE,
                                      data ? &MouseCallback : nullptr);
    emscripten_set_wheel_callback(kCanvasSelector, data, EM_TRUE, data ? &WheelCallback : nullptr);
    emscripten_set_focus_callback(window, data, EM_TRUE, data ? &FocusCallback : nullptr);
    emscripten_set_blur_callback(window, data, EM_TRUE, data ? &FocusCallback : nullptr);
    emscripten_set_visibilitychange_callback(data, EM_TRUE, data ? &VisibilityCallback : nullptr);
}

} // namespace

EventPump::EventPump() : m_impl(std::make_unique<Impl>()) {
    Listen(m_impl.get());
}

EventPump::~EventPump() {
    Listen(nullptr);
}

bool EventPump::IsReady() const {
    return true;
}

bool EventPump::Poll(Event& event) {
    if (m_impl->pending.empty()) {
        return false;
    }
    event = m_impl->pending.front();
    m_impl->pending.pop_front();
    return true;
}

void EventPump::PostQuit() {
    m_impl->Push(Event{});
}

const KeyState& EventPump::Keys() const {
    return m_impl->keys;
}

EventPump::PointerState EventPump::Pointer() const {
    PointerState state = m_impl->pointer;
    constexpr std::uint16_t kButtons = KeyState::LeftButtonFlag | KeyState::RightButtonFlag |
                                       KeyState::MiddleButtonFlag | KeyState::ExtraButton1Flag |
                                       KeyState::ExtraButton2Flag;
    state.buttons = static_cast<std::uint16_t>(m_impl->keys.ButtonAndModifierFlags() & kButtons);
    return state;
}

} // namespace Platform

/*
 * Feeds hand-made SDL events through the pump and checks the engine events that come out. The
 * fixture opens a window without OpenGL and empties the queue; tests then push events into SDL's
 * process-wide queue and call Drain, which polls until nothing is left. One SDL event may give no
 * engine event, one, or several. The pump also keeps a key table that changes as events are handed
 * out, so tests read it between or after polls.
 */
#include "Platform/SDL/EventPump.h"
#include "Platform/SDL/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Platform::Event;
using Platform::EventType;
using Platform::MouseButton;

class EventPumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::WindowDesc desc;
        desc.openGL = false; // the dummy driver has no OpenGL
        ASSERT_EQ(window.Create(desc), S_OK) << window.Error();
        // The queue is shared by the whole process, so leftovers here would shift the event counts
        // and indexes the tests compare.
        Drain(); // whatever opening the window reported
    }

    // Polls to exhaustion, so the key state afterwards reflects everything that was pushed. To see
    // a state in between, call Poll directly.
    std::vector<Event> Drain() {
        std::vector<Event> events;
        Event event;
        while (pump.Poll(event)) {
            events.push_back(event);
        }
        return events;
    }

    // SDL copies the event into its queue. It returns 1 when the event was added, 0 when a filter
    // dropped it and a negative value on error, so anything but 1 fails.
    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    // Only the scancode is filled in and the key symbol stays zero, so the tests prove that
    // translation goes by the physical key, not by the layout.
    void PushKey(SDL_Scancode scancode, bool down, bool repeat = false) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = window.Id();
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = scancode;
        Push(event);
    }

    void PushButton(Uint8 button, bool down, int x, int y) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = window.Id();
        event.button.button = button;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        Push(event);
    }

    // The meaning of data1 and data2 depends on the kind; for a move they are the new position.
    void PushWindowEvent(Uint8 kind, int data1 = 0, int data2 = 0) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = window.Id();
        event.window.event = kind;
        event.window.data1 = data1;
        event.window.data2 = data2;
        Push(event);
    }

    // Takes whole and precise notches separately, so a test can imitate a wheel that fills in only
    // one of them. The last two arguments are the pointer's position.
    void PushWheel(int y, float preciseY, int x = 0, int mouseY = 0) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = window.Id();
        event.wheel.y = y;
        event.wheel.preciseY = preciseY;
        event.wheel.mouseX = x;
        event.wheel.mouseY = mouseY;
        Push(event);
    }

    Platform::Window window;
    Platform::EventPump pump;
};

TEST_F(EventPumpTest, KeysArriveWithVirtualKeyCodesAndUpdateTheKeyState) {
    PushKey(SDL_SCANCODE_W, true);
    // The second press is an auto-repeat: it is still delivered as a key-down, with the repeat
    // flag set, and the key stays held.
    PushKey(SDL_SCANCODE_W, true, true);
    auto events = Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, EventType::KeyDown);
    EXPECT_EQ(events[0].virtualKey, 0x57);
    EXPECT_FALSE(events[0].repeat);
    EXPECT_TRUE(events[1].repeat);
    EXPECT_EQ(events[0].windowId, window.Id());
    // A held key reads as exactly 0x80 in its byte, and as 0 once it is released.
    EXPECT_EQ(pump.Keys().Bytes()[0x57], 0x80);

    PushKey(SDL_SCANCODE_W, false);
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EventType::KeyUp);
    EXPECT_EQ(events[0].virtualKey, 0x57);
    EXPECT_EQ(pump.Keys().Bytes()[0x57], 0);
}

TEST_F(EventPumpTest, ShiftIsReportedSideNeutralButHeldPerSide) {
    PushKey(SDL_SCANCODE_LSHIFT, true);
    auto events = Drain();
    ASSERT_EQ(events.size(), 1u);
    // The event carries the neutral shift code 0x10, while the table also records the side: 0xA0
    // for left, 0xA1 for right. Code asking for either form gets an answer.
    EXPECT_EQ(events[0].virtualKey, 0x10);
    EXPECT_TRUE(pump.Keys().IsDown(0xA0));
    EXPECT_TRUE(pump.Keys().IsDown(0x10));
    EXPECT_FALSE(pump.Keys().IsDown(0xA1));
    PushKey(SDL_SCANCODE_LSHIFT, false);
    Drain();
    EXPECT_FALSE(pump.Keys().IsDown(0xA0));
}

TEST_F(EventPumpTest, KeysWithoutACodeAreDropped) {
    PushKey(SDL_SCANCODE_MUTE, true);
    // A scancode without a virtual key yields no event at all, rather than one with code 0.
    EXPECT_TRUE(Drain().empty());
}

TEST_F(EventPumpTest, TypedTextBecomesUtf16CodeUnits) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = window.Id();
    // The bytes encode characters of one, two, three and four bytes, so each UTF-8 length is
    // covered.
    std::strcpy(event.text.text, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"); // a é € 😀
    Push(event);
    const auto events = Drain();
    // Four characters give five events, because the last lies above 0xFFFF and needs a surrogate
    // pair: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits give 0xD800 + 0x3D and lower ten
    // 0xDC00 + 0x200.
    const char16_t expected[] = {u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00};
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].type, EventType::Char);
        EXPECT_EQ(events[i].character, expected[i]) << i;
    }
}

TEST_F(EventPumpTest, MalformedTextIsReplacedAndDecodingGoesOn) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape before it.
    std::strcpy(event.text.text, "\xE2\x82"
                                 "b\xC0\x80"); // truncated, then overlong
    Push(event);
    const auto events = Drain();
    std::u16string text;
    for (const Event& e : events) {
        text += e.character;
    }
    // Every bad byte becomes one U+FFFD: E2 and 82 lack a third byte, and C0 80 is a forbidden
    // two-byte form of zero. The b between them survives, so decoding resumes right after a bad
    // byte.
    EXPECT_EQ(text, u"\xFFFD\xFFFD"
                    u"b\xFFFD\xFFFD");
}

TEST_F(EventPumpTest, BackspaceEnterTabAndEscapeAlsoTypeTheirControlCharacters) {
    // SDL sends no text event for these keys, so the pump has to supply the character itself. For
    // these four the virtual key and the character have the same number.
    const std::pair<SDL_Scancode, char16_t> cases[] = {{SDL_SCANCODE_BACKSPACE, 8},
                                                       {SDL_SCANCODE_TAB, 9},
                                                       {SDL_SCANCODE_RETURN, 13},
                                                       {SDL_SCANCODE_ESCAPE, 27}};
    for (const auto& [scancode, character] : cases) {
        PushKey(scancode, true);
        PushKey(scancode, false);
        const auto events = Drain();
        // The order matters: the character comes after its key-down and before the key-up.
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[0].type, EventType::KeyDown);
        EXPECT_EQ(events[1].type, EventType::Char);
        EXPECT_EQ(events[1].character, character);
        EXPECT_EQ(events[2].type, EventType::KeyUp);
        EXPECT_EQ(events[2].virtualKey, character);
    }
}

TEST_F(EventPumpTest, MouseEventsCarryClientCoordinatesAndButtons) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = window.Id();
    motion.motion.x = 300;
    // Coordinates are signed. A pointer above the client area gives a negative y, which must not
    // wrap to a large positive number.
    motion.motion.y = -5;
    Push(motion);
    PushButton(SDL_BUTTON_LEFT, true, 10, 20);
    PushButton(SDL_BUTTON_RIGHT, true, 11, 21);
    PushButton(SDL_BUTTON_RIGHT, false, 12, 22);
    PushButton(SDL_BUTTON_LEFT, false, 13, 23);
    const auto events = Drain();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].type, EventType::MouseMove);
    EXPECT_EQ(events[0].x, 300);
    EXPECT_EQ(events[0].y, -5);
    // The buttons are released in the reverse order of pressing, and each event has its own
    // position, so a mixed-up button or a stale coordinate shows.
    const struct {
        EventType type;
        MouseButton button;
        int x, y;
    } expected[] = {{EventType::MouseDown, MouseButton::Left, 10, 20},
                    {EventType::MouseDown, MouseButton::Right, 11, 21},
                    {EventType::MouseUp, MouseButton::Right, 12, 22},
                    {EventType::MouseUp, MouseButton::Left, 13, 23}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i + 1].type, expected[i].type) << i;
        EXPECT_EQ(events[i + 1].button, expected[i].button) << i;
        EXPECT_EQ(events[i + 1].x, expected[i].x) << i;
        EXPECT_EQ(events[i + 1].y, expected[i].y) << i;
    }
}

TEST_F(EventPumpTest, WheelStepsAre120ANotchWithTheHeldButtonsAndModifiers) {
    // These two presses stay held, so every wheel event after them must report both in its flags.
    PushButton(SDL_BUTTON_RIGHT, true, 0, 0);
    PushKey(SDL_SCANCODE_RSHIFT, true);
    PushWheel(1, 1.0f, 40, 50);
    PushWheel(-2, -2.0f);
    PushWheel(3, 0.0f); // a wheel that reports whole notches only
    PushWheel(0, 0.5f); // half a notch from a touchpad
    PushWheel(0, 0.0f); // horizontal scrolling only: nothing for the engine
    auto events = Drain();
    // Seven events go in and six come out: the two presses and four wheel steps. The one without
    // vertical movement is dropped.
    ASSERT_EQ(events.size(), 6u);
    // Each delta is 120 times the notches: 1.0 gives 120, -2.0 gives -240, and 0.5 gives 60. Where
    // the precise value is 0, the whole count is used: 3 gives 360.
    const int deltas[] = {120, -240, 360, 60};
    for (int i = 0; i < 4; ++i) {
        // Skips the button and key presses at the front.
        const Event& wheel = events[i + 2];
        EXPECT_EQ(wheel.type, EventType::MouseWheel);
        EXPECT_EQ(wheel.wheelDelta, deltas[i]) << i;
        EXPECT_EQ(wheel.keyFlags,
                  Platform::KeyState::RightButtonFlag | Platform::KeyState::ShiftFlag);
    }
    EXPECT_EQ(events[2].x, 40);
    EXPECT_EQ(events[2].y, 50);
}

TEST_F(EventPumpTest, WindowEventsForTheDeviceAndTheQuitRequests) {
    PushWindowEvent(SDL_WINDOWEVENT_MOVED, -30, 40);
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    // Closing the window, SDL's own quit and PostQuit each yield one Quit, with no merging. As the
    // three look alike, their order among themselves is not tested.
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    pump.PostQuit();
    const auto events = Drain();
    const EventType expected[] = {EventType::WindowMoved, EventType::Minimised, EventType::Restored,
                                  EventType::FocusGained, EventType::FocusLost, EventType::Quit,
                                  EventType::Quit,        EventType::Quit};
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].type, expected[i]) << i;
    }
    EXPECT_EQ(events[0].x, -30);
    EXPECT_EQ(events[0].y, 40);
}

TEST_F(EventPumpTest, LosingTheFocusReleasesEveryKey) {
    PushKey(SDL_SCANCODE_W, true);
    PushButton(SDL_BUTTON_RIGHT, true, 0, 0);
    // Releases that happen while another window has the focus never arrive here, so without this
    // reset a key could stay down for good.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Drain();
    // Goes through the whole table, because mouse buttons are kept in it next to the keys.
    for (int key = 0; key < 256; ++key) {
        EXPECT_EQ(pump.Keys().Bytes()[key], 0) << key;
    }
}

TEST_F(EventPumpTest, TheKeyStateFollowsTheEventBeingHandedOut) {
    PushKey(SDL_SCANCODE_A, true);
    PushKey(SDL_SCANCODE_A, false);
    Event event;
    // Both events are queued before the first poll. If the table were updated when events are
    // queued, or several at a time, the key would already read as up after the first poll.
    ASSERT_TRUE(pump.Poll(event));
    EXPECT_EQ(event.type, EventType::KeyDown);
    EXPECT_TRUE(pump.Keys().IsDown(0x41)); // the release is still queued
    ASSERT_TRUE(pump.Poll(event));
    EXPECT_FALSE(pump.Keys().IsDown(0x41));
}

} // namespace

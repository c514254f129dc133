#pragma once
// The entry point's main loop and the render window's event handling, written against a small
// source of events and device answers so that the loop runs the same on the real window and in
// tests.
#include "Generic/ResultCodes.h"
#include "Platform/SDL/Event.h"

#include <cstdint>

class CKDemo;
namespace Platform {
class KeyState;
}

// Process-wide state of the run: the demo, the render window, the window's screen position (the
// wheel's position is taken relative to it) and the right button, which the free camera reads.
extern CKDemo* g_demo;
extern void* g_renderWindowHandle;
extern std::int32_t g_windowX;
extern std::int32_t g_windowY;
extern bool g_rightButtonDown;
// The pointer's client position as the last mouse event reported it: mouse look reads the cursor
// from here instead of asking the window system, which keeps the demo free of window calls.
extern std::int32_t g_cursorX;
extern std::int32_t g_cursorY;
// The key-state table the platform keeps current; mouse look copies it. Null: keys stay as they
// were.
extern const Platform::KeyState* g_keyState;

// What the loop needs from the window system and the device.
class CKLoopPlatform {
public:
    virtual ~CKLoopPlatform() = default;
    // The next pending event without waiting; false when none is pending.
    virtual bool PollEvent(Platform::Event& event) = 0;
    // Queues a quit request behind the pending events.
    virtual void PostQuit() = 0;
    virtual void Sleep(std::uint32_t milliseconds) = 0;
    // 0 when the device can render; DeviceResult::Lost or DeviceResult::NotReset.
    virtual KResult TestCooperativeLevel() = 0;
    // Resets the device with the window object's kept presentation parameters.
    virtual KResult ResetDevice() = 0;
    // A left press nobody claimed: the window follows the pointer until the button is released.
    virtual void BeginWindowDrag() = 0;
    // Events the platform consumes itself (a window drag in progress) never reach the demo.
    virtual bool ConsumeEvent(const Platform::Event& event) {
        (void)event;
        return false;
    }
    // A pointer position in the window's client coordinates as a back-buffer pixel: the window
    // may be of another size than the back buffer that is scaled into it.
    virtual void MapPointer(std::int32_t& x, std::int32_t& y) {
        (void)x;
        (void)y;
    }
};

// The render window's handling of one event: the demo's input operations, the window position,
// the right-button flag, Escape and window drags. True when the event asks the loop to end at once.
bool DispatchEvent(CKDemo* demo, const Platform::Event& event, CKLoopPlatform& platform);

// One pass of the loop: handles every pending event and then either waits out a lost device,
// resets it, or updates and renders one frame. False once a quit request has been taken from the
// queue. A browser, which draws one frame per call of its own, runs one pass per call.
bool RunMainLoopPass(CKDemo* demo, CKLoopPlatform& platform);
// Runs passes until a quit request is taken from the queue.
void RunMainLoop(CKDemo* demo, CKLoopPlatform& platform);

#pragma once
// The main loop on the render window and its device: events from the window system, the device's
// answers, the borderless window's drag, Alt+Enter between windowed and full screen, and pointer
// positions taken from the window, whatever its size, into back-buffer pixels.
#include "Application/CKMainLoop.h"

struct sRenderWindow;
namespace Platform {
class EventPump;
}

class CKWindowLoopPlatform : public CKLoopPlatform {
public:
    CKWindowLoopPlatform(sRenderWindow& window, Platform::EventPump& pump);

    bool PollEvent(Platform::Event& event) override;
    void PostQuit() override;
    void Sleep(std::uint32_t milliseconds) override;
    KResult TestCooperativeLevel() override;
    KResult ResetDevice() override;
    void BeginWindowDrag() override;
    // A drag in progress takes the pointer's events; Alt+Enter (its press, the character it types
    // and its release) toggles full screen and reaches nobody else.
    bool ConsumeEvent(const Platform::Event& event) override;
    void MapPointer(std::int32_t& x, std::int32_t& y) override;

private:
    bool ConsumeFullScreenToggle(const Platform::Event& event);

    sRenderWindow& m_window;
    Platform::EventPump& m_pump;
    // Alt+Enter was pressed: its Enter's character and release are the toggle's too.
    bool m_toggleEnterHeld = false;
};

#pragma once
// The main loop on the canvas and its device: the page's events and the device's answers. The
// browser calls one pass per frame it draws, so nothing here waits.
#include "Application/CKMainLoop.h"

struct sRenderWindow;
namespace Platform {
class EventPump;
}

class CKCanvasLoopPlatform : public CKLoopPlatform {
public:
    CKCanvasLoopPlatform(sRenderWindow& window, Platform::EventPump& pump);

    bool PollEvent(Platform::Event& event) override;
    void PostQuit() override;
    // A pass must return to the browser; the next one comes with its next frame.
    void Sleep(std::uint32_t milliseconds) override;
    KResult TestCooperativeLevel() override;
    KResult ResetDevice() override;
    // A page element does not move.
    void BeginWindowDrag() override;
    void MapPointer(std::int32_t& x, std::int32_t& y) override;

private:
    sRenderWindow& m_window;
    Platform::EventPump& m_pump;
};

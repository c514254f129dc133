#include "Application/CKMainLoop.h"

#include "Application/CKDemo.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/SDL/KeyCodes.h"

CKDemo* g_demo = nullptr;
void* g_renderWindowHandle = nullptr;
std::int32_t g_windowX = 0;
std::int32_t g_windowY = 0;
bool g_rightButtonDown = false;
std::int32_t g_cursorX = 0;
std::int32_t g_cursorY = 0;
const Platform::KeyState* g_keyState = nullptr;

namespace {

// Client coordinates travel as signed 16-bit values in the messages the demo was written for.
std::int32_t AsSigned16(std::int32_t value) {
    // Keeps the low 16 bits and reads the top one as a sign, so 65535 becomes -1, one pixel left
    // of or above the client area.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}

bool IsPointerEvent(Platform::EventType type) {
    using Platform::EventType;
    return type == EventType::MouseMove || type == EventType::MouseDown ||
           type == EventType::MouseUp || type == EventType::MouseWheel;
}

void TrackCursor(std::int32_t x, std::int32_t y) {
    g_cursorX = x;
    g_cursorY = y;
}

} // namespace

bool DispatchEvent(CKDemo* demo, const Platform::Event& event, CKLoopPlatform& platform) {
    using Platform::EventType;
    using Platform::MouseButton;
    if (event.type == EventType::Quit) {
        return true;
    }
    if (platform.ConsumeEvent(event)) {
        return false;
    }
    std::int32_t x = AsSigned16(event.x);
    std::int32_t y = AsSigned16(event.y);
    if (IsPointerEvent(event.type)) {
        // Everything that reads the pointer (the tools, mouse look) works in back-buffer pixels.
        platform.MapPointer(x, y);
    }
    switch (event.type) {
        case EventType::WindowMoved:
            g_windowX = x;
            g_windowY = y;
            break;
        case EventType::KeyDown:
            if (demo) {
                demo->OnKeyDown(event.virtualKey);
            }
            break;
        case EventType::KeyUp: {
            const int claimed = demo ? demo->OnKeyUp(event.virtualKey) : 0;
            if (claimed == 0 && event.virtualKey == Platform::VirtualKey::Escape) {
                platform.PostQuit();
            }
            break;
        }
        case EventType::Char:
            if (demo) {
                demo->OnChar(event.character);
            }
            break;
        case EventType::MouseMove:
            TrackCursor(x, y);
            if (demo) {
                demo->OnMouseMove(x, y);
            }
            break;
        case EventType::MouseDown:
            TrackCursor(x, y);
            if (event.button == MouseButton::Left) {
                const int claimed = demo ? demo->OnMouseDown(x, y) : 0;
                if (claimed == 0) {
                    platform.BeginWindowDrag();
                }
            } else if (event.button == MouseButton::Right) {
                g_rightButtonDown = true;
            }
            break;
        case EventType::MouseUp:
            TrackCursor(x, y);
            if (event.button == MouseButton::Left) {
                if (demo) {
                    demo->OnMouseUp(x, y);
                }
            } else if (event.button == MouseButton::Right) {
                g_rightButtonDown = false;
            }
            break;
        case EventType::MouseWheel:
            // The platform reports the wheel's pointer in client pixels already, which is the
            // screen position less the window's.
            TrackCursor(x, y);
            if (demo) {
                demo->OnMouseWheel(event.wheelDelta, x, y, event.keyFlags);
            }
            break;
        case EventType::FocusLost:
            // A button released over another window never comes back as a release here.
            g_rightButtonDown = false;
            break;
        default:
            break;
    }
    return false;
}

bool RunMainLoopPass(CKDemo* demo, CKLoopPlatform& platform) {
    Platform::Event event;
    bool quit = false;
    while (!quit && platform.PollEvent(event)) {
        quit = DispatchEvent(demo, event, platform);
    }
    if (quit) {
        return false;
    }
    const KResult level = platform.TestCooperativeLevel();
    if (level == Platform::DeviceResult::Lost) {
        platform.Sleep(10);
        demo->OnLostDevice();
    } else if (level == Platform::DeviceResult::NotReset) {
        // A failed reset is tried again on the next pass.
        if (Succeeded(platform.ResetDevice())) {
            demo->OnResetDevice(demo->m_window);
        }
    } else {
        if (demo->Update() == E_ABORT) {
            // This frame is still drawn; the loop ends when the request is taken next pass.
            platform.PostQuit();
        }
        demo->Render();
    }
    return true;
}

void RunMainLoop(CKDemo* demo, CKLoopPlatform& platform) {
    while (RunMainLoopPass(demo, platform)) {
    }
}

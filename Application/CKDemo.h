#pragma once
// The base of a demo: the one object the entry point creates, initialises, drives once per frame
// and destroys. It owns the services every demo needs, keeps the mouse and keyboard state, and
// flies the free camera (mouse look with the right button, keys for flight), which is also what
// turns the spline-driven camera into the view transform every frame.
#include "Generic/CKWString.h"
#include "Generic/ResultCodes.h"

#include <cstdint>

class CKCamera;
class CKConsole;
class CKD3DWindow;
class CKFxTimeLine;
class CKMusic;
class CKTimer;
struct sCommandContext;
struct sSliceList;

class CKDemo {
public:
    // Keys the free camera reads, in the platform's virtual-key numbering.
    static constexpr std::uint8_t kKeyForward = 0x57;   // W
    static constexpr std::uint8_t kKeyBack = 0x53;      // S
    static constexpr std::uint8_t kKeyLeft = 0x41;      // A
    static constexpr std::uint8_t kKeyRight = 0x44;     // D
    static constexpr std::uint8_t kKeyRollLeft = 0x51;  // Q
    static constexpr std::uint8_t kKeyRollRight = 0x45; // E
    static constexpr std::uint8_t kKeyUp = 0x20;        // Space
    static constexpr std::uint8_t kKeyDown = 0xA2;      // left Control
    static constexpr std::uint8_t kKeyFast = 0xA0;      // left Shift
    static constexpr std::uint8_t kKeyDownBit = 0x80;
    static constexpr std::int32_t kSpectrumValues = 1024;

    enum ePlayMode : std::int32_t { PLAY = 0, PAUSE = 1, EDIT = 2 };

    CKDemo();
    virtual ~CKDemo();
    CKDemo(const CKDemo&) = delete;
    CKDemo& operator=(const CKDemo&) = delete;

    virtual KResult Init(CKD3DWindow* window) = 0;
    virtual KResult CreateTimeline() = 0;
    // 0 to go on, E_ABORT to end the run.
    virtual KResult Update() = 0;
    virtual KResult Render() = 0;
    virtual KResult OnLostDevice() = 0;
    virtual KResult OnResetDevice(CKD3DWindow* window) = 0;
    // 0 when a text was produced, E_FAIL for an unknown topic.
    virtual KResult GetStats(CKWString* out, CKWString topic) = 0;
    virtual KResult RunCommand(CKWString line);
    // Client pixels; each returns non-zero when it claimed the input.
    virtual int OnMouseDown(int x, int y);
    virtual int OnMouseUp(int x, int y);
    virtual int OnMouseMove(int x, int y);
    // delta: 120 a notch, read as a signed 16-bit value; keys: the button and modifier word.
    virtual int OnMouseWheel(int delta, int x, int y, int keys);
    virtual int OnChar(int character);
    virtual int OnKeyDown(int virtualKey);
    // 0 leaves the key unclaimed, so that Escape ends the run.
    virtual int OnKeyUp(int virtualKey);

    // The services, in this order; a failure returns at once and leaves what was made for the
    // destructor. E_FAIL without a render window.
    KResult CreateServices();
    // Mouse look with the right button held; 1 when the camera turned.
    int UpdateMouseLook();
    // Keyboard flight, then the camera's basis and the view transform.
    void UpdateFreeCamera(float ms);

    bool IsKeyDown(std::uint8_t virtualKey) const {
        return (m_keyState[virtualKey] & kKeyDownBit) != 0;
    }

    sSliceList* m_sliceList = nullptr;
    CKFxTimeLine* m_timeLine = nullptr;
    CKMusic* m_music = nullptr;
    CKTimer* m_timer = nullptr;
    // Not owned.
    CKCamera* m_freeCamera = nullptr;
    void* m_windowHandle = nullptr;
    std::int32_t m_developmentMode = 1;
    std::int32_t m_playMode = PLAY;
    std::int32_t m_leftButtonDown = 0;
    std::int32_t m_previousMouseX = 0;
    std::int32_t m_previousMouseY = 0;
    std::int32_t m_mouseX = 0;
    std::int32_t m_mouseY = 0;
    std::uint8_t m_keyState[256] = {};
    // Not owned.
    CKD3DWindow* m_window = nullptr;
    CKConsole* m_console = nullptr;
    sCommandContext* m_commandContext = nullptr;
    float* m_spectrum = nullptr;
};

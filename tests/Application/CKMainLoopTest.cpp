/*
 * Checks the order in which the main loop takes events, handles a lost device and draws frames. A
 * fake platform supplies events and device states from queues filled by the test, and a recording
 * demo takes the place of the real one. Both write into one shared record, so a test can compare
 * the order of calls across the two. A pass first drains the pending events through DispatchEvent,
 * then asks for the device state, and only with a working device updates and renders. A quit event
 * ends the run, so each test that runs the loop has to supply one or cause one to be posted.
 */
#include "Application/CKMainLoop.h"
#include "Application/CKDemo.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/SDL/KeyCodes.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using Platform::Event;
using Platform::EventType;
using Platform::MouseButton;

// Records every call the loop and the event handling make, in order.
struct sRecord {
    // Calls are kept as text with their arguments, so one comparison covers order, count and
    // values.
    std::vector<std::string> calls;
    void Add(const std::string& call) { calls.push_back(call); }
};

class RecordingDemo : public CKDemo {
public:
    // Only a reference is kept, so the record has to outlive the demo.
    explicit RecordingDemo(sRecord& record) : m_record(record) {}

    KResult Init(CKD3DWindow*) override { return S_OK; }
    KResult CreateTimeline() override { return S_OK; }
    KResult Update() override {
        m_record.Add("Update");
        // Results are used up one per frame; once the queue is empty every update succeeds, so a
        // test lists only the frames up to the interesting one.
        return m_updateResults.empty() ? S_OK : Pop(m_updateResults);
    }
    KResult Render() override {
        m_record.Add("Render");
        return S_OK;
    }
    KResult OnLostDevice() override {
        m_record.Add("OnLostDevice");
        return S_OK;
    }
    KResult OnResetDevice(CKD3DWindow*) override {
        m_record.Add("OnResetDevice");
        return S_OK;
    }
    KResult GetStats(CKWString*, CKWString) override { return E_FAIL; }
    int OnMouseDown(int x, int y) override {
        m_record.Add("OnMouseDown " + std::to_string(x) + " " + std::to_string(y));
        // A nonzero value claims the press, and the event handling then does not start a window
        // drag.
        return m_claimMouse;
    }
    int OnMouseUp(int x, int y) override {
        m_record.Add("OnMouseUp " + std::to_string(x) + " " + std::to_string(y));
        return 0;
    }
    int OnMouseMove(int x, int y) override {
        m_record.Add("OnMouseMove " + std::to_string(x) + " " + std::to_string(y));
        return 0;
    }
    int OnMouseWheel(int delta, int x, int y, int keys) override {
        m_record.Add("OnMouseWheel " + std::to_string(delta) + " " + std::to_string(x) + " " +
                     std::to_string(y) + " " + std::to_string(keys));
        return 0;
    }
    int OnChar(int c) override {
        m_record.Add("OnChar " + std::to_string(c));
        return 0;
    }
    int OnKeyDown(int vk) override {
        m_record.Add("OnKeyDown " + std::to_string(vk));
        return 0;
    }
    int OnKeyUp(int vk) override {
        m_record.Add("OnKeyUp " + std::to_string(vk));
        // Only the key-up handler can claim a key, because it is the release of Escape that ends
        // the run.
        return m_claimKeys;
    }

    // The queue must not be empty, since front on an empty deque is undefined; both callers check
    // first. It is static so that the fake platform can use it for its reset results.
    static KResult Pop(std::deque<KResult>& queue) {
        const KResult r = queue.front();
        queue.pop_front();
        return r;
    }

    sRecord& m_record;
    std::deque<KResult> m_updateResults;
    int m_claimMouse = 0;
    int m_claimKeys = 0;
};

// Events are handed out pass by pass: each pass of the loop drains one batch, so a test can say
// what arrives between frames.
class FakePlatform : public CKLoopPlatform {
public:
    explicit FakePlatform(sRecord& record) : m_record(record) {}

    // Returning false ends the event part of a pass. The next batch is loaded in that same call
    // but not yet handed out, so its events are seen only after the current frame.
    bool PollEvent(Event& event) override {
        if (!m_queue.empty()) {
            event = m_queue.front();
            m_queue.pop_front();
            return true;
        }
        // The queue ran dry: the next batch arrives for the next pass.
        if (!m_batches.empty()) {
            m_queue = m_batches.front();
            m_batches.pop_front();
        }
        // Counts the polls that found the queue empty, which is one per pass. A test that runs the
        // loop twice sets it back to 0 to give the second run the full limit.
        ++m_passes;
        if (m_passes > 1000) {
            // A loop that never ends fails the test instead of hanging it.
            event = Event{};
            event.type = EventType::Quit;
            m_record.Add("runaway");
            return true;
        }
        return false;
    }
    // The quit goes behind events already waiting, including a batch that was loaded for the next
    // pass, so those are still delivered first.
    void PostQuit() override {
        m_record.Add("PostQuit");
        Event quit;
        quit.type = EventType::Quit;
        m_queue.push_back(quit);
    }
    void Sleep(std::uint32_t ms) override { m_record.Add("Sleep " + std::to_string(ms)); }
    // One state is used up per call, and an empty list means a working device, so tests that are
    // not about device loss need not set anything.
    KResult TestCooperativeLevel() override {
        if (m_levels.empty()) {
            return S_OK;
        }
        const KResult level = m_levels.front();
        m_levels.pop_front();
        return level;
    }
    KResult ResetDevice() override {
        // The attempt is recorded before its result is known, so failed resets appear in the
        // record too.
        m_record.Add("Reset");
        return m_resetResults.empty() ? S_OK : RecordingDemo::Pop(m_resetResults);
    }
    void BeginWindowDrag() override { m_record.Add("BeginWindowDrag"); }

    sRecord& m_record;
    std::deque<Event> m_queue;
    std::deque<std::deque<Event>> m_batches;
    std::deque<KResult> m_levels;
    std::deque<KResult> m_resetResults;
    int m_passes = 0;
};

Event Make(EventType type, int x = 0, int y = 0) {
    Event e;
    e.type = type;
    e.x = x;
    e.y = y;
    return e;
}

Event Key(EventType type, std::uint8_t vk) {
    Event e = Make(type);
    e.virtualKey = vk;
    return e;
}

Event Button(EventType type, MouseButton button, int x, int y) {
    Event e = Make(type, x, y);
    e.button = button;
    return e;
}

struct MainLoopTest : ::testing::Test {
    // Members are constructed in the order of declaration, and the demo and the platform both take
    // a reference to the record, so it has to stay first.
    sRecord record;
    RecordingDemo demo{record};
    FakePlatform platform{record};

    void SetUp() override {
        // These variables belong to the whole process and would otherwise carry over from one test
        // to the next.
        g_rightButtonDown = false;
        g_windowX = g_windowY = 0;
    }
    void Quit() { platform.m_batches.push_back({Make(EventType::Quit)}); }
};

TEST_F(MainLoopTest, EveryPassUpdatesThenRendersUntilTheQuitIsTaken) {
    // The first pass finds nothing, loads the empty batch and draws. The second loads the quit and
    // still draws. The third takes the quit and draws nothing, which makes two frames.
    platform.m_batches = {{}, {Make(EventType::Quit)}};
    RunMainLoop(&demo, platform);
    const std::vector<std::string> expected = {"Update", "Render", "Update", "Render"};
    EXPECT_EQ(record.calls, expected);
}

TEST_F(MainLoopTest, AFrameThatEndsTheRunIsStillRendered) {
    // The second update asks for the end. The quit is only queued at that point, so this frame is
    // still rendered and the third pass takes the quit; the remaining batches are not delivered.
    demo.m_updateResults = {S_OK, E_ABORT};
    platform.m_batches = {{}, {}, {}, {}};
    RunMainLoop(&demo, platform);
    const std::vector<std::string> expected = {"Update", "Render", "Update", "PostQuit", "Render"};
    EXPECT_EQ(record.calls, expected);
}

// A browser calls one pass per frame it draws: each pass that goes on has drawn its frame, and
// the pass that takes the quit draws nothing and says the run is over.
TEST_F(MainLoopTest, APassDrawsOneFrameAndTheOneThatTakesTheQuitEndsTheRun) {
    demo.m_updateResults = {S_OK, E_ABORT};
    EXPECT_TRUE(RunMainLoopPass(&demo, platform));
    EXPECT_TRUE(RunMainLoopPass(&demo, platform));
    const std::vector<std::string> drawn = {"Update", "Render", "Update", "PostQuit", "Render"};
    EXPECT_EQ(record.calls, drawn);
    // This pass takes the quit posted during the second update. The record must stay as it was, so
    // neither an update nor a render may happen here.
    EXPECT_FALSE(RunMainLoopPass(&demo, platform));
    EXPECT_EQ(record.calls, drawn);
}

TEST_F(MainLoopTest, ALostDeviceSleepsAndCallsOnLostDeviceWithoutDrawing) {
    // Each pass uses up one device state, so the first two passes draw nothing and the third
    // draws. OnLostDevice is called on every lost pass and not only on the first, so a demo must
    // cope with repeated calls.
    platform.m_levels = {Platform::DeviceResult::Lost, Platform::DeviceResult::Lost, S_OK};
    platform.m_batches = {{}, {}, {Make(EventType::Quit)}};
    RunMainLoop(&demo, platform);
    const std::vector<std::string> expected = {"Sleep 10",     "OnLostDevice", "Sleep 10",
                                               "OnLostDevice", "Update",       "Render"};
    EXPECT_EQ(record.calls, expected);
}

TEST_F(MainLoopTest, AFailedResetIsRetriedAndOnlyASuccessfulOneCallsOnResetDevice) {
    // The first pass fails to reset and the second succeeds, but even that one does not draw. Only
    // the third pass, which finds the device working, produces the single frame.
    platform.m_levels = {Platform::DeviceResult::NotReset, Platform::DeviceResult::NotReset, S_OK};
    platform.m_resetResults = {E_FAIL, S_OK};
    platform.m_batches = {{}, {}, {Make(EventType::Quit)}};
    RunMainLoop(&demo, platform);
    const std::vector<std::string> expected = {"Reset", "Reset", "OnResetDevice", "Update",
                                               "Render"};
    EXPECT_EQ(record.calls, expected);
}

TEST_F(MainLoopTest, PendingEventsReachTheDemoBeforeTheFrame) {
    Event wheel = Make(EventType::MouseWheel, 30, 40);
    wheel.wheelDelta = -120;
    wheel.keyFlags = 4;
    Event typed = Make(EventType::Char);
    typed.character = u'x';
    // Events put straight into the queue are there for the first pass, unlike a batch, which
    // arrives one pass later. All six must come out in this order before the first update.
    platform.m_queue = {Key(EventType::KeyDown, 0x41),
                        Key(EventType::KeyUp, 0x41),
                        typed,
                        Make(EventType::MouseMove, 5, -3),
                        Button(EventType::MouseUp, MouseButton::Left, 7, 8),
                        wheel};
    platform.m_batches = {{Make(EventType::Quit)}};
    RunMainLoop(&demo, platform);
    // Key 0x41 is 65 and the character x is 120. The negative coordinate and the negative wheel
    // delta must keep their signs.
    const std::vector<std::string> expected = {"OnKeyDown 65",  "OnKeyUp 65",
                                               "OnChar 120",    "OnMouseMove 5 -3",
                                               "OnMouseUp 7 8", "OnMouseWheel -120 30 40 4",
                                               "Update",        "Render"};
    EXPECT_EQ(record.calls, expected);
}

// A window twice the back buffer's size: the platform halves every pointer position.
class HalvingPlatform : public FakePlatform {
public:
    using FakePlatform::FakePlatform;
    // The plain fake platform leaves this method alone, and the other tests see positions arrive
    // unchanged, so only this class alters them.
    void MapPointer(std::int32_t& x, std::int32_t& y) override {
        x /= 2;
        y /= 2;
    }
};

TEST_F(MainLoopTest, PointerPositionsReachTheDemoAndMouseLookMapped) {
    HalvingPlatform halving{record};
    Event wheel = Make(EventType::MouseWheel, 30, 40);
    wheel.wheelDelta = 120;
    // The left press is not claimed, so a window drag starts between the press and its release.
    halving.m_queue = {Make(EventType::MouseMove, 100, 60),
                       Button(EventType::MouseDown, MouseButton::Left, 20, 10),
                       Button(EventType::MouseUp, MouseButton::Left, 22, 12), wheel,
                       Make(EventType::WindowMoved, 300, 200)};
    halving.m_batches = {{Make(EventType::Quit)}};
    RunMainLoop(&demo, halving);
    const std::vector<std::string> expected = {
        "OnMouseMove 50 30",        "OnMouseDown 10 5", "BeginWindowDrag", "OnMouseUp 11 6",
        "OnMouseWheel 120 15 20 0", "Update",           "Render"};
    EXPECT_EQ(record.calls, expected);
    // Mouse look reads the same pixels; the window's own position is not a pointer's.
    EXPECT_EQ(g_cursorX, 15);
    // The wheel event at 30, 40 was the last one with a pointer position, and halved it gives 15,
    // 20. The window move after it is neither halved nor taken for a cursor position.
    EXPECT_EQ(g_cursorY, 20);
    EXPECT_EQ(g_windowX, 300);
    EXPECT_EQ(g_windowY, 200);
}

TEST_F(MainLoopTest, EscapeEndsTheRunUnlessTheDemoClaimsIt) {
    platform.m_queue = {Key(EventType::KeyUp, Platform::VirtualKey::Escape)};
    RunMainLoop(&demo, platform);
    // The quit is posted while events are still being drained, so the same pass takes it and no
    // frame is drawn.
    EXPECT_EQ(record.calls, (std::vector<std::string>{"OnKeyUp 27", "PostQuit"}));

    record.calls.clear();
    demo.m_claimKeys = 1;
    platform.m_passes = 0;
    platform.m_queue = {Key(EventType::KeyUp, Platform::VirtualKey::Escape)};
    // A claimed Escape posts no quit, so this batch has to end the run; it arrives after one
    // frame.
    platform.m_batches = {{Make(EventType::Quit)}};
    RunMainLoop(&demo, platform);
    EXPECT_EQ(record.calls, (std::vector<std::string>{"OnKeyUp 27", "Update", "Render"}));
}

TEST_F(MainLoopTest, AnUnclaimedLeftPressDragsTheWindow) {
    platform.m_queue = {Button(EventType::MouseDown, MouseButton::Left, 10, 20)};
    platform.m_batches = {{Make(EventType::Quit)}};
    RunMainLoop(&demo, platform);
    EXPECT_EQ(record.calls, (std::vector<std::string>{"OnMouseDown 10 20", "BeginWindowDrag",
                                                      "Update", "Render"}));

    record.calls.clear();
    // With the press claimed, the second run must be the same except for the missing
    // BeginWindowDrag.
    demo.m_claimMouse = 1;
    platform.m_passes = 0;
    platform.m_queue = {Button(EventType::MouseDown, MouseButton::Left, 10, 20)};
    platform.m_batches = {{Make(EventType::Quit)}};
    RunMainLoop(&demo, platform);
    EXPECT_EQ(record.calls, (std::vector<std::string>{"OnMouseDown 10 20", "Update", "Render"}));
}

TEST_F(MainLoopTest, TheRightButtonAndTheWindowPositionAreKeptForTheWholeProcess) {
    // Events are dispatched directly, without the loop, so the shared variables can be checked
    // after each one.
    DispatchEvent(&demo, Button(EventType::MouseDown, MouseButton::Right, 1, 2), platform);
    EXPECT_TRUE(g_rightButtonDown);
    DispatchEvent(&demo, Button(EventType::MouseUp, MouseButton::Right, 1, 2), platform);
    EXPECT_FALSE(g_rightButtonDown);
    // Positions arrive as signed 16-bit values.
    DispatchEvent(&demo, Make(EventType::WindowMoved, 0xFFFF, 300), platform);
    // 0xFFFF read as a signed 16-bit value is -1, as for a window slightly off the left edge; 300
    // fits and stays the same.
    EXPECT_EQ(g_windowX, -1);
    EXPECT_EQ(g_windowY, 300);
    // Neither the right button nor the window move reaches the demo, and a right press starts no
    // window drag.
    EXPECT_TRUE(record.calls.empty());
}

TEST_F(MainLoopTest, TheBaseDemoLeavesEscapeUnclaimedAndRunsNoCommands) {
    // The input handlers and RunCommand are not overridden here, so the checks below run the base
    // class's own versions.
    struct BareDemo : CKDemo {
        KResult Init(CKD3DWindow*) override { return S_OK; }
        KResult CreateTimeline() override { return S_OK; }
        KResult Update() override { return S_OK; }
        KResult Render() override { return S_OK; }
        KResult OnLostDevice() override { return S_OK; }
        KResult OnResetDevice(CKD3DWindow*) override { return S_OK; }
        KResult GetStats(CKWString*, CKWString) override { return E_FAIL; }
    } bare;
    EXPECT_EQ(bare.RunCommand(CKWString(u"echo hi")), E_NOTIMPL);
    EXPECT_EQ(bare.OnKeyUp(27), 0);
    bare.OnMouseDown(1, 1);
    // The base handlers keep the state of the left button themselves, as 1 after a press and 0
    // after a release.
    EXPECT_EQ(bare.m_leftButtonDown, 1);
    bare.OnMouseUp(1, 1);
    EXPECT_EQ(bare.m_leftButtonDown, 0);
    DispatchEvent(&bare, Key(EventType::KeyUp, Platform::VirtualKey::Escape), platform);
    // This demo writes nothing to the record, so the one entry comes from the platform: the base
    // handler's 0 let Escape post the quit.
    EXPECT_EQ(record.calls, (std::vector<std::string>{"PostQuit"}));
}

} // namespace

/*
 * Exercises Platform::Window on SDL's dummy video driver, which needs no screen. A test creates a
 * window, changes it through the wrapper and reads the result back, in several cases from SDL
 * itself by way of the native handle. Drags are played with a warped pointer and events built by
 * hand rather than taken from a queue. Other tests cover fitting a size into the display and the
 * way into and out of full screen.
 */
#include "Platform/SDL/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using Platform::Event;
using Platform::EventType;
using Platform::MouseButton;

// Everything but the OpenGL flag stays at WindowDesc's defaults; the first test pins those down as
// 1024 x 768, borderless and windowed.
Platform::WindowDesc WindowedDesc() {
    Platform::WindowDesc desc;
    desc.openGL = false; // the dummy driver has no OpenGL
    return desc;
}

TEST(WindowTest, OpensBorderlessWithItsTitleAndSize) {
    Platform::Window window;
    ASSERT_EQ(window.Create(WindowedDesc()), S_OK) << window.Error();
    auto* sdl = static_cast<SDL_Window*>(window.NativeHandle());
    ASSERT_NE(sdl, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "8======D");
    EXPECT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS, 0u);
    EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(window.Id(), SDL_GetWindowID(sdl));
    std::int32_t width, height;
    window.GetClientSize(width, height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    window.Destroy();
    EXPECT_FALSE(window.IsOpen());
    EXPECT_EQ(window.NativeHandle(), nullptr);
}

TEST(WindowTest, FullScreenUsesTheRequestedMode) {
    Platform::WindowDesc desc = WindowedDesc();
    desc.fullScreen = true;
    // SDL counts the users of a subsystem. Video is started here just to read the desktop size and
    // given back before the window is created, so Create has to start it itself.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    desc.fullScreenMode = {desktop.w, desktop.h, 0};
    Platform::Window window;
    ASSERT_EQ(window.Create(desc), S_OK) << window.Error();
    EXPECT_TRUE(window.IsFullScreen());
    SDL_DisplayMode mode;
    ASSERT_EQ(SDL_GetWindowDisplayMode(static_cast<SDL_Window*>(window.NativeHandle()), &mode), 0);
    EXPECT_EQ(mode.w, desktop.w);
    EXPECT_EQ(mode.h, desktop.h);
}

TEST(WindowTest, AnUnusableSizeFailsWithAReason) {
    Platform::WindowDesc desc = WindowedDesc();
    desc.width = 0;
    Platform::Window window;
    // A failed Create must leave the object closed, with the reason in Error.
    EXPECT_EQ(window.Create(desc), E_FAIL);
    EXPECT_FALSE(window.Error().empty());
    EXPECT_FALSE(window.IsOpen());
}

TEST(WindowTest, MovesByADelta) {
    Platform::Window window;
    ASSERT_EQ(window.Create(WindowedDesc()), S_OK) << window.Error();
    window.MoveTo(100, 50);
    // MoveBy adds to the current position: 100 - 30 = 70 and 50 + 25 = 75.
    window.MoveBy(-30, 25);
    std::int32_t x, y;
    window.GetPosition(x, y);
    EXPECT_EQ(x, 70);
    EXPECT_EQ(y, 75);
}

// TrackDrag's result tells whether the drag took the event; once it is false, the event is the
// demo's.
TEST(WindowTest, ADragFollowsThePointerUntilTheLeftButtonIsReleased) {
    Platform::Window window;
    ASSERT_EQ(window.Create(WindowedDesc()), S_OK) << window.Error();
    auto* sdl = static_cast<SDL_Window*>(window.NativeHandle());
    window.MoveTo(200, 100);
    // Without a real pointer SDL follows its own record of it, which warping sets.
    SDL_WarpMouseInWindow(sdl, 10, 10);
    window.BeginDrag();
    EXPECT_TRUE(window.IsDragging());

    // The pointer goes from (10, 10) to (40, 30), a shift of (30, 20), so the window moves from
    // (200, 100) to (230, 120). The event is given just its type; the position comes from SDL's
    // record.
    SDL_WarpMouseInWindow(sdl, 40, 30);
    Event move;
    move.type = EventType::MouseMove;
    EXPECT_TRUE(window.TrackDrag(move));
    std::int32_t x, y;
    window.GetPosition(x, y);
    EXPECT_EQ(x, 230);
    EXPECT_EQ(y, 120);

    Event rightUp;
    rightUp.type = EventType::MouseUp;
    rightUp.button = MouseButton::Right;
    // The right button's release is swallowed too but does not end the drag.
    EXPECT_TRUE(window.TrackDrag(rightUp));
    EXPECT_TRUE(window.IsDragging());

    Event leftUp = rightUp;
    leftUp.button = MouseButton::Left;
    EXPECT_TRUE(window.TrackDrag(leftUp));
    EXPECT_FALSE(window.IsDragging());
    EXPECT_FALSE(window.TrackDrag(move)); // the demo has its mouse again
}

TEST(WindowTest, LosingTheFocusEndsADrag) {
    Platform::Window window;
    ASSERT_EQ(window.Create(WindowedDesc()), S_OK) << window.Error();
    window.BeginDrag();
    Event lost;
    lost.type = EventType::FocusLost;
    // False although a drag was running: the event ends the drag and is still passed on, so the
    // program can learn of the lost focus.
    EXPECT_FALSE(window.TrackDrag(lost));
    EXPECT_FALSE(window.IsDragging());
}

TEST(WindowTest, HidesAndShowsTheCursor) {
    Platform::Window window;
    ASSERT_EQ(window.Create(WindowedDesc()), S_OK) << window.Error();
    window.SetCursorVisible(false);
    // SDL_QUERY reports the cursor's state without changing it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    window.SetCursorVisible(true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

} // namespace

namespace {

TEST(WindowTest, AWindowTooLargeForItsDisplayKeepsItsAspect) {
    struct Case {
        std::int32_t areaWidth, areaHeight, width, height, fittedWidth, fittedHeight;
    };
    // The smaller of the two ratios scales both sides, and a window that fits isn't enlarged. For
    // 1920 x 1080 in 1366 x 728 the ratios are 0.711 and 0.674; 1920 * 0.674 gives 1294 at a
    // height of 728.
    const Case cases[] = {
        {1920, 1080, 1280, 720, 1280, 720},                                     // fits as asked
        {1920, 1080, 1024, 768, 1024, 768},  {1024, 768, 1280, 720, 1024, 576}, // too wide
        {1366, 728, 1920, 1080, 1294, 728},  // too tall for a laptop's usable area
        {1280, 1024, 3200, 2400, 1280, 960}, // both
        {0, 0, 1280, 720, 1280, 720},        // no area known: as asked
    };
    for (const Case& c : cases) {
        std::int32_t width = c.width, height = c.height;
        Platform::FitWindowSize(c.areaWidth, c.areaHeight, width, height);
        EXPECT_EQ(width, c.fittedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(height, c.fittedHeight) << c.width << "x" << c.height;
    }
}

// SDL's dummy display is 1024 x 768.
TEST(WindowTest, AWindowedWindowTakesTheChosenSizeWithinItsDisplayAndCanBeResized) {
    struct Case {
        std::int32_t width, height, expectedWidth, expectedHeight;
    };
    // Both larger sizes end at 1024 x 576: 1024 / 1280 = 0.8 and 720 * 0.8 = 576; 1080 * 1024 /
    // 1920 = 576 as well.
    for (const Case& c : {Case{1024, 768, 1024, 768}, Case{800, 450, 800, 450},
                          Case{1280, 720, 1024, 576}, Case{1920, 1080, 1024, 576}}) {
        Platform::WindowDesc desc = WindowedDesc();
        desc.width = c.width;
        desc.height = c.height;
        Platform::Window window;
        ASSERT_EQ(window.Create(desc), S_OK) << window.Error();
        std::int32_t width, height;
        window.GetClientSize(width, height);
        EXPECT_EQ(width, c.expectedWidth) << c.width;
        EXPECT_EQ(height, c.expectedHeight) << c.width;
        auto* sdl = static_cast<SDL_Window*>(window.NativeHandle());
        EXPECT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_RESIZABLE, 0u);
        EXPECT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS, 0u);
        int minimumWidth, minimumHeight;
        SDL_GetWindowMinimumSize(sdl, &minimumWidth, &minimumHeight);
        EXPECT_EQ(minimumWidth, Platform::Window::MinimumWidth);
        EXPECT_EQ(minimumHeight, Platform::Window::MinimumHeight);
    }
}

TEST(WindowTest, FullScreenTogglesAndTheWindowComesBackAsItWas) {
    Platform::WindowDesc desc = WindowedDesc();
    desc.width = 800;
    desc.height = 450;
    Platform::Window window;
    ASSERT_EQ(window.Create(desc), S_OK) << window.Error();
    auto* sdl = static_cast<SDL_Window*>(window.NativeHandle());
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the plain full-screen bit, so the whole mask is
    // compared below; a check for non-zero would also pass after a mode switch.
    window.ToggleFullScreen();
    EXPECT_TRUE(window.IsFullScreen());
    // Opened windowed, it covers the display without switching its mode.
    EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP,
              static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
    window.ToggleFullScreen();
    EXPECT_FALSE(window.IsFullScreen());
    std::int32_t width, height;
    window.GetClientSize(width, height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 450);
}

} // namespace

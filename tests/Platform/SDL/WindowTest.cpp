/*
 * Opens SDL windows through Platform::Window and compares what the class reports with what SDL
 * says about the same handle. The windows are made without OpenGL, and a test that needs an open
 * one stops at once if Create fails. The drag tests hand events to TrackDrag, whose result tells
 * whether the drag took the event or the demo may have it.
 */
#include "Platform/SDL/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using Platform::Event;
using Platform::EventType;
using Platform::MouseButton;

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
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
    // Pairs with the SDL_InitSubSystem above. SDL counts the users of a subsystem, so the window
    // created below starts video for itself.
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
    EXPECT_EQ(window.Create(desc), E_FAIL);
    EXPECT_FALSE(window.Error().empty());
    EXPECT_FALSE(window.IsOpen());
}

TEST(WindowTest, MovesByADelta) {
    Platform::Window window;
    ASSERT_EQ(window.Create(WindowedDesc()), S_OK) << window.Error();
    window.MoveTo(100, 50);
    window.MoveBy(-30, 25);
    std::int32_t x, y;
    window.GetPosition(x, y);
    // 100 - 30 = 70 and 50 + 25 = 75: the delta is added to the current position.
    EXPECT_EQ(x, 70);
    EXPECT_EQ(y, 75);
}

TEST(WindowTest, ADragFollowsThePointerUntilTheLeftButtonIsReleased) {
    Platform::Window window;
    ASSERT_EQ(window.Create(WindowedDesc()), S_OK) << window.Error();
    auto* sdl = static_cast<SDL_Window*>(window.NativeHandle());
    window.MoveTo(200, 100);
    // Without a real pointer SDL follows its own record of it, which warping sets.
    SDL_WarpMouseInWindow(sdl, 10, 10);
    window.BeginDrag();
    EXPECT_TRUE(window.IsDragging());

    SDL_WarpMouseInWindow(sdl, 40, 30);
    Event move;
    move.type = EventType::MouseMove;
    // The event has only its type set, so the movement comes from the pointer itself. It went from
    // (10, 10) to (40, 30), which moves the window by (30, 20) from (200, 100) to (230, 120).
    EXPECT_TRUE(window.TrackDrag(move));
    std::int32_t x, y;
    window.GetPosition(x, y);
    EXPECT_EQ(x, 230);
    EXPECT_EQ(y, 120);

    Event rightUp;
    rightUp.type = EventType::MouseUp;
    rightUp.button = MouseButton::Right;
    // The release of another button is taken by the drag, so the demo does not get it, but the
    // drag goes on.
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
    // The drag ends, yet the result is false, so the caller can still act on the lost focus.
    EXPECT_FALSE(window.TrackDrag(lost));
    EXPECT_FALSE(window.IsDragging());
}

TEST(WindowTest, HidesAndShowsTheCursor) {
    Platform::Window window;
    ASSERT_EQ(window.Create(WindowedDesc()), S_OK) << window.Error();
    window.SetCursorVisible(false);
    // SDL_QUERY reads the cursor state without changing it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    window.SetCursorVisible(true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

} // namespace

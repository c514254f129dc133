// The main loop's window: Alt+Enter between windowed and full screen, taken from every other
// reader, and pointer positions mapped from the window into the back buffer.
#include "Application/CKWindowLoopPlatform.h"

#include "Application/CKRenderWindow.h"
#include "Engine/CKD3DWindow.h"
#include "Platform/SDL/EventPump.h"
#include "Platform/SDL/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Platform::EventType;

struct WindowLoopPlatformTest : ::testing::Test {
    sRenderWindow render;
    std::unique_ptr<Platform::EventPump> pump;

    void SetUp() override {
        render.window = std::make_unique<Platform::Window>();
        Platform::WindowDesc desc;
        desc.width = 1024;
        desc.height = 768;
        desc.openGL = false;
        ASSERT_EQ(render.window->Create(desc), S_OK) << render.window->Error();
        render.windowObject = std::make_unique<CKD3DWindow>(nullptr);
        render.windowObject->m_width = 1280;
        render.windowObject->m_height = 720;
        pump = std::make_unique<Platform::EventPump>();
        Platform::Event stale;
        while (pump->Poll(stale)) {
        }
    }

    void Key(Uint32 type, SDL_Scancode scancode) {
        SDL_Event key{};
        key.type = type;
        key.key.windowID = render.window->Id();
        key.key.keysym.scancode = scancode;
        SDL_PushEvent(&key);
    }

    // Which of the pending events the platform keeps to itself.
    std::vector<std::pair<EventType, bool>> Consumed(CKWindowLoopPlatform& platform) {
        std::vector<std::pair<EventType, bool>> seen;
        Platform::Event event;
        while (pump->Poll(event)) {
            seen.emplace_back(event.type, platform.ConsumeEvent(event));
        }
        return seen;
    }
};

TEST_F(WindowLoopPlatformTest, AltEnterTogglesFullScreenAndReachesNobodyElse) {
    CKWindowLoopPlatform platform(render, *pump);
    Key(SDL_KEYDOWN, SDL_SCANCODE_LALT);
    Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    Key(SDL_KEYUP, SDL_SCANCODE_RETURN);
    Key(SDL_KEYUP, SDL_SCANCODE_LALT);
    using Seen = std::vector<std::pair<EventType, bool>>;
    // Alt itself passes; Enter's press, its carriage return and its release are the toggle's.
    EXPECT_EQ(Consumed(platform), (Seen{{EventType::KeyDown, false},
                                        {EventType::KeyDown, true},
                                        {EventType::Char, true},
                                        {EventType::KeyUp, true},
                                        {EventType::KeyUp, false}}));
    EXPECT_TRUE(render.window->IsFullScreen());
    // Enter alone is the demo's.
    Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    Key(SDL_KEYUP, SDL_SCANCODE_RETURN);
    EXPECT_EQ(
        Consumed(platform),
        (Seen{{EventType::KeyDown, false}, {EventType::Char, false}, {EventType::KeyUp, false}}));
    EXPECT_TRUE(render.window->IsFullScreen());
    // Again, and the window is a window again.
    Key(SDL_KEYDOWN, SDL_SCANCODE_RALT);
    Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    Key(SDL_KEYUP, SDL_SCANCODE_RETURN);
    Key(SDL_KEYUP, SDL_SCANCODE_RALT);
    Consumed(platform);
    EXPECT_FALSE(render.window->IsFullScreen());
}

TEST_F(WindowLoopPlatformTest, PointerPositionsAreBackBufferPixels) {
    CKWindowLoopPlatform platform(render, *pump);
    std::int32_t width, height;
    render.window->GetClientSize(width, height);
    ASSERT_EQ(width, 1024);
    ASSERT_EQ(height, 768);
    struct Case {
        std::int32_t x, y, bx, by;
    };
    // 1280 x 720 in 1024 x 768: 1024 x 576 from the 96th row.
    for (const Case& c : {Case{0, 96, 0, 0}, Case{512, 384, 640, 360}, Case{1023, 671, 1279, 719},
                          Case{400, 600, 500, 630}}) {
        std::int32_t x = c.x, y = c.y;
        platform.MapPointer(x, y);
        EXPECT_EQ(x, c.bx) << c.x << "," << c.y;
        EXPECT_EQ(y, c.by) << c.x << "," << c.y;
    }
}

} // namespace

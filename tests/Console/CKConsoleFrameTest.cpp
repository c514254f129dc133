// One console frame on the headless device: the translucent panel, the input strip, the typed
// line and the printed lines, before and after a device loss.
#include "Console/CKConsole.h"
#include "Console/GUIText.h"
#include "Engine/CKFontSet.h"
#include "tests/Console/ToolFrame.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace tool_test;

TEST(CKConsoleFrame, PanelStripAndTextAtTheirPixels) {
    auto window = MakeWindow();
    ASSERT_EQ(window->m_width, 1024);
    CKFontSet fonts(window.get());
    CKConsole console;
    console.SetFontCache(&fonts);
    ASSERT_EQ(console.Init(window.get()), S_OK);
    console.SetVisible(true);
    for (char c : std::string("MMMMMMMM"))
        console.OnChar(c);
    console.PrintLine(CKWString("WWWWWWWW"));

    auto check = [&](const Platform::Image& image) {
        const int panel = Blended(0xB4000000u, 16);
        const int strip = Blended(0xB4FFFFFFu, 16);
        // The panel: black at alpha 180 over the grey, right across the screen.
        EXPECT_TRUE(PixelNear(image, 600, 10, panel, panel, panel));
        EXPECT_TRUE(PixelNear(image, 1023, 200, panel, panel, panel));
        EXPECT_TRUE(PixelNear(image, 600, 379, panel, panel, panel));
        // The input strip, rows 380 to 399.
        EXPECT_TRUE(PixelNear(image, 600, 380, strip, strip, strip));
        EXPECT_TRUE(PixelNear(image, 0, 399, strip, strip, strip));
        // Below the panel the frame is untouched.
        EXPECT_TRUE(PixelNear(image, 600, 400, 128, 128, 128));
        EXPECT_TRUE(PixelNear(image, 10, 700, 128, 128, 128));
        // The typed line dark on the light strip, the printed line white in the row above it,
        // clear of the strip.
        auto white = [](int r, int g, int b) { return r > 245 && g > 245 && b > 245; };
        auto dark = [](int r, int g, int b) { return r < 60 && g < 60 && b < 60; };
        EXPECT_TRUE(AnyPixel(image, 5, 380, 120, 400, dark));
        EXPECT_TRUE(AnyPixel(image, 5, 363, 120, 380, white));
        EXPECT_FALSE(AnyPixel(image, 0, 380, 1024, 400, white));
        // The caret stands right after the typed line, from the top of the strip to near its
        // foot.
        const int typed = GUITextWidth(&fonts, 18, u"MMMMMMMM", -1);
        EXPECT_GT(typed, 60);
        auto caretColumn = [&](int x) {
            int rows = 0;
            for (int y = 380; y < 400; ++y)
                rows += AnyPixel(image, x, y, x + 1, y + 1,
                                 [](int r, int g, int b) { return r < 160 && g < 160 && b < 160; });
            return rows;
        };
        int caret = 0;
        for (int x = 5 + typed; x < 5 + typed + 8; ++x)
            caret = std::max(caret, caretColumn(x));
        EXPECT_GE(caret, 12);
        // Nothing is written further right, nor above the only printed line.
        EXPECT_FALSE(AnyPixel(image, 300, 360, 1024, 400, white));
        EXPECT_FALSE(AnyPixel(image, 300, 380, 1024, 400, dark));
        EXPECT_FALSE(AnyPixel(image, 0, 0, 1024, 360, white));
    };
    check(Frame([&] { EXPECT_EQ(console.Render(window.get()), S_OK); }));

    // After a loss and a reset the console draws the same from its kept vertices.
    console.OnLostDevice();
    EXPECT_EQ(console.m_sprite, nullptr);
    Device().ForceDeviceLoss(0);
    Platform::PresentParameters parameters = Parameters();
    ASSERT_EQ(Device().Reset(parameters), S_OK);
    ASSERT_EQ(console.OnResetDevice(window.get()), S_OK);
    check(Frame([&] { EXPECT_EQ(console.Render(window.get()), S_OK); }));

    // Hidden, it draws nothing.
    console.SetVisible(false);
    const Platform::Image hidden = Frame([&] { EXPECT_EQ(console.Render(window.get()), 1); });
    EXPECT_TRUE(PixelNear(hidden, 600, 10, 128, 128, 128));
}

// Glyphs met for the first time after the panel has been drawn reach the screen too.
TEST(CKConsoleFrame, CharactersTypedLaterAppear) {
    auto window = MakeWindow();
    CKFontSet fonts(window.get());
    CKConsole console;
    console.SetFontCache(&fonts);
    ASSERT_EQ(console.Init(window.get()), S_OK);
    console.SetVisible(true);
    console.OnChar('a');
    Frame([&] { console.Render(window.get()); });
    for (char c : std::string("aaaaaaaaaaQ%#@&"))
        console.OnChar(c);
    const Platform::Image image = Frame([&] { console.Render(window.get()); });
    auto dark = [](int r, int g, int b) { return r < 60 && g < 60 && b < 60; };
    // The last five characters are new to the font: they stand past the eleven a's.
    EXPECT_TRUE(AnyPixel(image, 95, 380, 200, 400, dark));
}

} // namespace

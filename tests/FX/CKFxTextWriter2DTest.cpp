/*
 * Exercises a writer that keeps texts with start and end times and draws those whose span covers
 * the current time. AddText stores the text and a span that refers to it by index, Update collects
 * the active texts and derives their alpha from the time, and Render draws that selection with a
 * font sized to the window. The first tests check stored values and timing without a device; the
 * fixture's tests draw frames and inspect the pixels. Update has to run before Render, because
 * only Update is given the time.
 */
#include "FX/CKFxTextWriter2D.h"

#include "Engine/CKFont.h"
#include "Engine/CKFontSet.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/Sprite.h"
#include "tests/FX/OverlayFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

using namespace overlay_test;

constexpr std::uint32_t kBlack = 0xFF000000u;

// Takes the maximum over the image, so antialiased glyph edges don't lower the result, and an
// untouched black frame gives 0. The shift selects the channel of an ARGB pixel: 16 for red, 8 for
// green, 0 for blue.
int BrightestChannel(const Platform::Image& image, int shift) {
    int brightest = 0;
    for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
        for (std::uint32_t x = 0; x < image.GetWidth(); ++x) {
            brightest = std::max(brightest, Channel(image.GetPixel(x, y), shift));
        }
    }
    return brightest;
}

TEST(CKFxTextWriter2DTest, AddTextPlacesTheTextAndItsSpan) {
    CKFxTextWriter2D writer;
    ASSERT_EQ(writer.Init(nullptr), E_POINTER); // no device for the sprite
    ASSERT_NE(writer.m_spans, nullptr);
    // The failed Init doesn't stop texts from being added: storing them needs no device.
    ASSERT_EQ(writer.AddText(u"first", 60, 142.5f, 147.5f, 0xFF8080FFu), S_OK);
    ASSERT_EQ(writer.AddText(u"second", 600, 1.0f, 2.0f, 0xFF000000u), S_OK);
    ASSERT_EQ(writer.m_texts.GetCount(), 2);
    const sTextEntry2D& e = writer.m_texts[0];
    EXPECT_EQ(e.text, CKWString(u"first"));
    EXPECT_EQ(e.left, 0.0f);
    // Rows and heights are kept as fractions of a 768-pixel screen, so row 60 becomes 0.078125 and
    // the text scales with the window.
    EXPECT_FLOAT_EQ(e.top, 60.0f / 768.0f);
    EXPECT_EQ(e.rightMargin, 0);
    EXPECT_EQ(e.bottomMargin, 0);
    EXPECT_FLOAT_EQ(e.size, 110.0f / 768.0f);
    EXPECT_EQ(e.alpha, 1.0f);
    EXPECT_EQ(e.start, 142.5f);
    EXPECT_EQ(e.end, 147.5f);
    EXPECT_EQ(e.format, 34);
    EXPECT_EQ(e.color, 0xFF8080FFu);
    ASSERT_EQ(writer.m_spans->textEntries.GetCount(), 2);
    // The second span must carry index 1, since that number is the link from a span back to its
    // entry in m_texts.
    const sTextSpan& span = *writer.m_spans->textEntries[1];
    EXPECT_EQ(span.textIndex, 1);
    EXPECT_EQ(span.start, 1.0f);
    EXPECT_EQ(span.end, 2.0f);
    EXPECT_EQ(span.reserved, 0);
    EXPECT_EQ(span.name.GetLength(), 0);
    EXPECT_EQ(span.list, writer.m_spans);
    // A second Init keeps the texts' spans.
    sSliceList* spans = writer.m_spans;
    writer.Init(nullptr);
    EXPECT_EQ(writer.m_spans, spans);
    EXPECT_EQ(writer.m_spans->textEntries.GetCount(), 2);
}

TEST(CKFxTextWriter2DTest, EachTextFadesOutOverItsSpan) {
    struct sCase {
        float t;
        std::int32_t active;
        float alpha;
    };
    // Both ends of the span count as active. In between, alpha is the share of the span still
    // left: at 145.0 that is (147.5 - 145.0) / 5.0 = 0.5. At 147.5 the text is still active
    // although its alpha has reached 0. The alpha of the inactive rows is not compared.
    const sCase cases[] = {{142.4f, 0, 1.0f},
                           {142.5f, 1, 1.0f},
                           {145.0f, 1, 0.5f},
                           {147.5f, 1, 0.0f},
                           {147.6f, 0, 0.0f}};
    CKFxTextWriter2D writer;
    writer.AddText(u"name", 60, 142.5f, 147.5f, 0xFFFFFFFFu);
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(writer.Update(nullptr, 0, nullptr, nullptr, 0, 16, c.t), S_OK);
        EXPECT_EQ(writer.m_active.GetCount(), c.active);
        if (c.active) {
            EXPECT_FLOAT_EQ(writer.m_texts[0].alpha, c.alpha);
        }
    }
    // A span without length shows its text opaque at its one moment, not as 0 / 0.
    EXPECT_EQ(CKFxTextWriter2D::FadeAlpha(3.0f, 3.0f, 3.0f), 1.0f);
}

class CKFxTextWriter2DDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(writer.Init(frame.window.get()), S_OK);
        ASSERT_TRUE(writer.m_sprite);
        // The writer is given its font set by hand here. Tests can then look into the same set to
        // see which fonts Render asked for.
        writer.m_fontSet = &fonts;
    }
    // Runs one whole frame in the needed order: Update selects the texts for time t, then Render
    // draws them onto black. The checks are EXPECTs because a gtest ASSERT can't be used in a
    // function that returns a value.
    Platform::Image DrawAt(float t) {
        EXPECT_EQ(writer.Update(frame.window.get(), 0, nullptr, nullptr, 0, 16, t), S_OK);
        frame.Begin(kBlack);
        EXPECT_EQ(writer.Render(frame.window.get()), S_OK);
        return frame.End();
    }

    // The order of these members matters: fonts is constructed from frame's window, so frame must
    // come first. Destruction runs in reverse, so the writer and the fonts go before the window
    // they use.
    Frame frame;
    CKFontSet fonts{frame.window.get()};
    CKFxTextWriter2D writer;
};

TEST_F(CKFxTextWriter2DDrawTest, RightAlignedTextFadingByItsAlpha) {
    writer.AddText(u"KVT", 60, 142.5f, 147.5f, 0xFFFFFFFFu);
    struct sCase {
        float t;
        int brightest; // white drawn with the text's alpha over black
    };
    // 0.5 x 255 truncates to 127.
    const sCase cases[] = {{142.0f, 0}, {142.5f, 255}, {145.0f, 127}, {147.5f, 0}, {148.0f, 0}};
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.t);
        const Platform::Image image = DrawAt(c.t);
        // The text is white, so any colour channel would do; green is read. The tolerance of 2
        // absorbs rounding in the blending.
        EXPECT_NEAR(BrightestChannel(image, 8), c.brightest, 2);
        // Position is checked only at full opacity, because the frames with brightness 0 have no
        // drawn pixels to measure.
        if (c.brightest == 255) {
            // 110 pixels high from row 60 down, ending at the right edge.
            const sBounds b = DrawnBounds(image, kBlack);
            EXPECT_GE(b.top, 60);
            EXPECT_LT(b.bottom, 60 + 110);
            EXPECT_GT(b.bottom - b.top, 50);
            EXPECT_GT(b.right, 1000);
            EXPECT_GT(b.left, 700);
            EXPECT_EQ(frame.ReadBackBuffer().GetPixel(b.right, b.bottom), kBackBufferColor);
        }
    }
    // One font of 110 pixels was made for the 768-pixel screen.
    ASSERT_EQ(fonts.m_fonts.GetCount(), 111);
    // Fonts sit at the index of their pixel height, so a set holding height 110 has 111 slots.
    EXPECT_TRUE(fonts.m_fonts[110].created);
}

TEST_F(CKFxTextWriter2DDrawTest, LaterTextsAreDrawnOverEarlierOnes) {
    // Both texts share string, row and span, so their glyphs coincide, and time 10.0 is the start
    // of the span, where both are opaque. Only the drawing order decides which colour is seen.
    writer.AddText(u"OO", 300, 10.0f, 20.0f, 0xFFFF0000u);
    writer.AddText(u"OO", 300, 10.0f, 20.0f, 0xFF0000FFu);
    const Platform::Image image = DrawAt(10.0f);
    EXPECT_EQ(BrightestChannel(image, 0), 255);
    // Red survives only where the blue glyph's edge lets a little of it through.
    EXPECT_LE(BrightestChannel(image, 16), 70);
}

TEST_F(CKFxTextWriter2DDrawTest, TheFontHeightFollowsTheScreenHeight) {
    writer.AddText(u"x", 0, 0.0f, 1.0f, 0xFFFFFFFFu);
    // Only the window record's height changes, not the device's. That is enough, because the font
    // height is worked out from m_height when drawing.
    frame.window->m_height = 600;
    writer.Update(frame.window.get(), 0, nullptr, nullptr, 0, 16, 0.5f);
    frame.Begin(kBlack);
    EXPECT_EQ(writer.Render(frame.window.get()), S_OK);
    frame.End();
    // 0.14322917 x 600 = 85.94, truncated.
    ASSERT_EQ(fonts.m_fonts.GetCount(), 86);
    EXPECT_TRUE(fonts.m_fonts[85].created);
}

TEST_F(CKFxTextWriter2DDrawTest, AFontWithoutDeviceFontIsReportedAndTheSpriteEnded) {
    writer.AddText(u"x", 0, 0.0f, 1.0f, 0xFFFFFFFFu);
    // Height 110 is what the writer will request on the 768-pixel screen, so this creates that
    // very font ahead of time and then empties it. Another height would leave the writer's own
    // font intact and the error path untested.
    CKFont* font = fonts.GetFont(110);
    ASSERT_NE(font, nullptr);
    font->m_font.reset();
    writer.Update(frame.window.get(), 0, nullptr, nullptr, 0, 16, 0.5f);
    frame.Begin(kBlack);
    EXPECT_EQ(writer.Render(frame.window.get()), E_NOINTERFACE);
    frame.End();
    EXPECT_FALSE(writer.m_sprite->IsBegun());
}

TEST_F(CKFxTextWriter2DDrawTest, DrawsAgainAfterADeviceReset) {
    writer.AddText(u"KVT", 60, 142.5f, 147.5f, 0xFFFFFFFFu);
    // Losing the device drops the sprite and the state block but not the texts: KVT is drawn again
    // below without a second AddText.
    EXPECT_EQ(writer.OnLostDevice(), S_OK);
    EXPECT_FALSE(writer.m_sprite);
    EXPECT_FALSE(writer.m_renderStateBlock.m_stateBlock);
    EXPECT_EQ(writer.OnResetDevice(frame.window.get()), S_OK);
    EXPECT_TRUE(writer.m_sprite);
    EXPECT_EQ(BrightestChannel(DrawAt(142.5f), 16), 255);
}

} // namespace

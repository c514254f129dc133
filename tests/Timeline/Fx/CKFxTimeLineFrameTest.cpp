// One frame of the timeline view on the headless device: the band, its centre line, a curve with
// its keys, the cursor, the highlight behind a picked key and the mode name.
#include "Engine/CKFontSet.h"
#include "Timeline/CKFxTimeLine.h"
#include "tests/Console/ToolFrame.h"

#include <gtest/gtest.h>

namespace {

using namespace tool_test;

std::int32_t g_playMode = kPlayModePlay;
std::int32_t PlayModeOf(CKDemo*) {
    return g_playMode;
}
const sTimeLineLink kLink{&PlayModeOf, nullptr};

TEST(CKFxTimeLineFrame, BandCurveCursorAndModeAtTheirPixels) {
    auto window = MakeWindow();
    CKFontSet fonts(window.get());
    sSliceList list;
    CKFxTimeLine view;
    view.SetTimeLineLink(&kLink);
    view.SetFontCache(&fonts);
    view.SetSliceList(&list);
    view.SetLength(100.0f);
    ASSERT_EQ(view.Init(window.get()), S_OK);
    view.SetVisible(true);
    // One flat spline at value 40 (40 pixels below the centre line) with keys at 0, 50, 100 s.
    auto* slice = new CKTimeLineSlice<float>;
    initValueSlice(nullptr, slice, &list, 0.0f, 50.0f, 40.0f, 40.0f, kSliceModeCatmullRom);
    slice->AppendSegment({50.0f, 100.0f, 40.0f, 40.0f});
    slice->m_endTime = 100.0f;
    slice->m_kindFlags = kSplinePosition | kSplinePositionY;
    slice->m_colour[0] = 0.0f;
    slice->m_colour[1] = 0.0f;
    slice->m_colour[2] = 1.0f;
    slice->m_colour[3] = 1.0f;
    ASSERT_EQ(view.addSpline(0), S_OK);

    auto frame = [&] {
        view.Update(window.get(), 0, nullptr, nullptr, 0, 16.0f, 25.0f);
        return Frame([&] { EXPECT_EQ(view.Render(window.get()), S_OK); });
    };
    Platform::Image image = frame();
    // The band covers rows 568 to 767; its centre line is row 668, the curve row 708.
    const int band = Blended(0xB4000000u, 16);
    EXPECT_TRUE(PixelNear(image, 700, 600, band, band, band));
    EXPECT_TRUE(PixelNear(image, 1023, 767, band, band, band));
    EXPECT_TRUE(PixelNear(image, 700, 567, 128, 128, 128));
    EXPECT_TRUE(PixelNear(image, 700, 300, 128, 128, 128));
    EXPECT_TRUE(PixelNear(image, 700, 668, 200, 200, 200));
    EXPECT_TRUE(PixelNear(image, 700, 708, 0, 0, 255));
    // The lines at -pi and +pi, 3 pixels off the centre.
    EXPECT_TRUE(AnyPixel(image, 700, 664, 701, 667,
                         [](int r, int g, int b) { return r == 100 && g == 100 && b == 100; }));
    // The cursor at 25 s is column 256, white from the band's top to the bottom.
    EXPECT_TRUE(PixelNear(image, 256, 600, 255, 255, 255));
    EXPECT_TRUE(PixelNear(image, 256, 760, 255, 255, 255));
    // The key at 50 s: a red square outline around (512, 708), each side ending a pixel short
    // of its far corner as lines do; its inside keeps the curve.
    EXPECT_TRUE(PixelNear(image, 509, 705, 255, 0, 0));
    EXPECT_TRUE(PixelNear(image, 515, 708, 255, 0, 0));
    EXPECT_TRUE(PixelNear(image, 512, 711, 255, 0, 0));
    EXPECT_TRUE(PixelNear(image, 511, 708, 0, 0, 255));
    // "PLAY" in green above the band's left end; the cursor time in white beside the cursor.
    EXPECT_TRUE(AnyPixel(image, 5, 553, 60, 568,
                         [](int r, int g, int b) { return g > 200 && r < 60 && b < 60; }));
    // (The text is thin: its strokes are antialiased, so its pixels are grey as often as white.)
    EXPECT_TRUE(AnyPixel(image, 261, 568, 300, 580,
                         [](int r, int g, int b) { return r > 150 && r == g && g == b; }));
    EXPECT_FALSE(AnyPixel(image, 300, 568, 500, 580,
                          [](int r, int g, int b) { return r > 150 && r == g && g == b; }));
    // No key under the pointer, no readout above the key at 50 s.
    auto readout = [](int r, int g, int b) { return r > 150 && r == g && g == b; };
    EXPECT_FALSE(AnyPixel(image, 520, 684, 700, 699, readout));

    // A picked key lights the band up to the next key; the mode name changes in EDIT (its glyphs
    // are new to the font, made after the first frame).
    view.OnMouseDown(512, 708);
    g_playMode = kPlayModeEdit;
    image = frame();
    const int lit = static_cast<int>(100.0 * 150.0 / 255.0 + band * (1.0 - 150.0 / 255.0) + 0.5);
    EXPECT_TRUE(PixelNear(image, 700, 600, lit, lit, lit));
    EXPECT_TRUE(PixelNear(image, 300, 600, band, band, band));
    EXPECT_TRUE(AnyPixel(image, 5, 553, 60, 568,
                         [](int r, int g, int b) { return r > 200 && g > 200 && b < 60; }));
    // The picked key is read out in white above it, to its right.
    EXPECT_TRUE(AnyPixel(image, 520, 684, 700, 699, readout));

    // After a device loss the view draws the same again.
    view.OnLostDevice();
    Device().ForceDeviceLoss(0);
    Platform::PresentParameters parameters = Parameters();
    ASSERT_EQ(Device().Reset(parameters), S_OK);
    ASSERT_EQ(view.OnResetDevice(window.get()), S_OK);
    image = Frame([&] { EXPECT_EQ(view.Render(window.get()), S_OK); });
    EXPECT_TRUE(PixelNear(image, 700, 600, lit, lit, lit));
    EXPECT_TRUE(PixelNear(image, 700, 708, 0, 0, 255));

    view.SetVisible(false);
    image = Frame([&] { EXPECT_EQ(view.Render(window.get()), S_OK); });
    EXPECT_TRUE(PixelNear(image, 700, 600, 128, 128, 128));
}

} // namespace

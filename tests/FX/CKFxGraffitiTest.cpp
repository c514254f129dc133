/*
 * Checks the graffiti tag, a stroke path loaded from a file and painted as solid black geometry.
 * The first tests need no device: they cover the constructors and the way sound level and pulse
 * shift and swell the world transform. The rest paint real frames. They project the tag's own
 * triangles to the screen to learn which pixels it should cover, then compare those pixels, and
 * the ones outside, with what was drawn.
 */
#include "FX/CKFxGraffiti.h"
#include "FxTestFiles.h"

#include <gtest/gtest.h>

TEST(CKFxGraffitiTest, ConstructorSetsATagNibAndLoadsThePath) {
    const auto file = FxTest::WritePath("tag.bin", FxTest::Stroke(7));
    // The path constructor differs from the default one in the nib as well as in the points: 20
    // and 50 here against 1 and 1 below.
    CKFxGraffiti tag(file.c_str());
    EXPECT_EQ(tag.m_halfWidth, 20.0f);
    EXPECT_EQ(tag.m_depth, 50.0f);
    EXPECT_EQ(tag.m_pointCount, 7);

    CKFxGraffiti element;
    EXPECT_EQ(element.m_halfWidth, 1.0f);
    EXPECT_EQ(element.m_depth, 1.0f);
    EXPECT_EQ(element.m_pointCount, 0);
}

TEST(CKFxGraffitiTest, LevelAndPulseMoveAndSwellTheTag) {
    CKFxGraffiti tag;
    tag.m_position = {0.7f, 2.0f, -0.5f};
    tag.m_rotation = {0.0f, 0.0f, 0.0f};
    tag.m_scale = {4.0f, 4.0f, 0.1f};
    struct Case {
        float level, pulse, z, sx;
    };
    // Depth is position + level + 0.1 * (pulse - 0.5), so a pulse of 0.5 is neutral: the first
    // case gives -0.5 + 0.3 - 0.05 = -0.25. The x and y scales gain 0.05 * pulse, so 4 becomes
    // 4.025 at half a pulse.
    const Case cases[] = {{0.3f, 0.0f, -0.5f + 0.3f - 0.05f, 4.0f},
                          {0.3f, 1.0f, -0.5f + 0.3f + 0.05f, 4.05f},
                          {0.0f, 0.5f, -0.5f, 4.025f}};
    const float spectrum[1024] = {};
    for (const Case& c : cases) {
        // One tag runs through all the cases, so an Update that built on the previous result
        // instead of on m_position and m_scale would fail from the second case on.
        ASSERT_EQ(tag.Update(nullptr, c.level, spectrum, nullptr, c.pulse, 16.0f, 1.0f), S_OK);
        EXPECT_FLOAT_EQ(tag.m_worldPosition.x, 0.7f);
        EXPECT_FLOAT_EQ(tag.m_worldPosition.y, 2.0f);
        EXPECT_FLOAT_EQ(tag.m_worldPosition.z, c.z) << c.pulse;
        EXPECT_FLOAT_EQ(tag.m_worldScale.x, c.sx) << c.pulse;
        EXPECT_FLOAT_EQ(tag.m_worldScale.y, c.sx) << c.pulse;
        EXPECT_FLOAT_EQ(tag.m_worldScale.z, 0.1f) << c.pulse;
        // The world matrix is built from the throbbing transform.
        EXPECT_FLOAT_EQ(tag.m_worldMatrix.m[0][0], c.sx);
        // The fourth row holds the translation. With no rotation the diagonal is the plain scale.
        EXPECT_FLOAT_EQ(tag.m_worldMatrix.m[3][2], c.z);
    }
    // The editable transform itself is left alone.
    EXPECT_EQ(tag.m_position.z, -0.5f);
    EXPECT_EQ(tag.m_scale.x, 4.0f);
}

// ---- One frame on the headless device ----

#include "FxRenderDevice.h"

namespace {

// The painter's drawn triangles on the screen, from its own arrays and world matrix.
std::vector<FxRender::ScreenTriangle> DrawnTriangles(const CKFxPathPainter& painter,
                                                     const FxRender::Frame& frame) {
    std::vector<FxRender::ScreenTriangle> triangles;
    // The count follows m_progress at the time of the call, while the corners use the world matrix
    // of the last Update. Call this after Update and with the progress that is wanted.
    const std::int32_t n = painter.VisiblePrimitiveCount();
    auto corner = [&](std::uint16_t index) {
        const sColoredTexturedVertexNormal& v = painter.Vertices()[index];
        return frame.Project(Platform::Vec3TransformCoord({v.x, v.y, v.z}, painter.m_worldMatrix));
    };
    for (std::int32_t t = 0; t < n; ++t) {
        const std::uint16_t* i = &painter.Indices()[3 * t];
        triangles.push_back({corner(i[0]), corner(i[1]), corner(i[2])});
    }
    return triangles;
}

struct TagScene {
    const char* tagFile;
    const char* background;
    float halfWidth, depth;
    Platform::Vector3 position, scale;
};

// Paints the tag over the background picture and checks that the stroke pixels are black and
// much darker than the picture behind them, and that the picture elsewhere is untouched.
void PaintTagOverPicture(const TagScene& scene) {
    // A failed ASSERT below leaves this function but not the calling test; the trace puts the
    // tag's file name into the message.
    SCOPED_TRACE(scene.tagFile);
    const Platform::Matrix view =
        Platform::MatrixLookAtLH({0.0f, 1.0f, -5.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    FxRender::Frame frame(view);
    CKD3DTexture picture;
    ASSERT_EQ(
        picture.LoadTextureFromFile(frame.window.get(), FxRender::Media(scene.background).c_str()),
        S_OK);

    CKFxGraffiti tag(FxRender::Media(scene.tagFile).c_str());
    ASSERT_GT(tag.m_pointCount, 100);
    // Set after construction, since the path constructor puts in its own 20 and 50, and before
    // Init.
    tag.m_halfWidth = scene.halfWidth;
    tag.m_depth = scene.depth;
    ASSERT_EQ(tag.Init(frame.window.get()), S_OK);
    tag.m_position = scene.position;
    // Half a turn about x, which negates y and z and so turns the path's downward y the right way
    // up.
    tag.m_rotation = {3.1415927f, 0.0f, 0.0f};
    tag.m_scale = scene.scale;
    tag.m_progress = 1.0f;
    const float spectrum[1024] = {};
    // Level 0 and pulse 0.5 leave the depth as placed; x and y still swell by 0.025.
    ASSERT_EQ(tag.Update(frame.window.get(), 0.0f, spectrum, nullptr, 0.5f, 16.0f, 40.0f), S_OK);

    // The picture is drawn alone first. The second frame repeats the same steps and adds the tag,
    // so any difference between the images comes from the tag.
    frame.Begin(0xFF000000);
    frame.DrawBackground(picture);
    const Platform::Image behind = frame.End();

    frame.Begin(0xFF000000);
    frame.DrawBackground(picture);
    ASSERT_EQ(tag.Render(frame.window.get()), S_OK);
    const Platform::Image painted = frame.End();

    const FxRender::Coverage coverage = FxRender::Cover(DrawnTriangles(tag, frame));
    // Without these minimums the loops below would pass on empty lists. Pixels in neither list are
    // not checked.
    ASSERT_GT(coverage.interior.size(), 300u) << "the tag should cover a good part of the frame";
    ASSERT_GT(coverage.exterior.size(), 3000u);
    const float pictureMean = FxRender::MeanLuminance(behind, coverage.interior);
    const float strokeMean = FxRender::MeanLuminance(painted, coverage.interior);
    EXPECT_GT(pictureMean, 20.0f) << "the picture behind the strokes should not be black";
    // The mean test needs a bright enough picture: at a mean of 40 the strokes must stay below 10.
    EXPECT_LT(strokeMean, 0.25f * pictureMean);
    int lit = 0;
    for (const auto& [x, y] : coverage.interior) {
        // Looks at single pixels, since a few bright ones could hide in a low mean.
        lit += FxRender::Luminance(painted.GetPixel(x, y)) > 8.0f;
    }
    EXPECT_EQ(lit, 0) << "stroke pixels that are not black";
    int changed = 0;
    for (const auto& [x, y] : coverage.exterior) {
        // The background is drawn alike both times, so an exact match can be asked for.
        changed += painted.GetPixel(x, y) != behind.GetPixel(x, y);
    }
    EXPECT_EQ(changed, 0) << "picture pixels away from the strokes that changed";
}

} // namespace

TEST(CKFxGraffitiTest, TitleTagPaintedOverTheFirstBackground) {
    ASSERT_FX_DEVICE();
    PaintTagOverPicture({"tags/kvt_demo2.bin",
                         "images/fibers2.tga",
                         10.0f,
                         50.0f,
                         {0.0f, 1.0f, 0.0f},
                         {3.5f, 3.5f, 3.0f}});
}

// Unlike the title tag, this one is moved off centre, and its z scale of 0.1 makes it nearly flat.
TEST(CKFxGraffitiTest, GreetingsTagPaintedOverTheAlienWall) {
    ASSERT_FX_DEVICE();
    PaintTagOverPicture({"tags/neon_pigeons.bin",
                         "images/alien_wall.png",
                         13.0f,
                         50.0f,
                         {0.7f, 1.0f, -0.5f},
                         {4.0f, 4.0f, 0.1f}});
}

TEST(CKFxGraffitiTest, HalfTheProgressPaintsTheFirstHalfOfTheStrokes) {
    ASSERT_FX_DEVICE();
    FxRender::Frame frame(Platform::Matrix::Identity());
    // One vertical stroke, drawn from the top down in path units, 3 units in front of the eye.
    FxTest::PathPoints stroke;
    for (int i = 0; i < 41; ++i) {
        // 41 points at x = 500, with y running from -150 to 450.
        stroke.emplace_back(500, -150 + 15 * i);
    }
    CKFxGraffiti tag(FxTest::WritePath("vertical.bin", stroke).c_str());
    tag.m_halfWidth = 60.0f;
    ASSERT_EQ(tag.Init(frame.window.get()), S_OK);
    tag.m_position = {0.0f, 0.0f, 3.0f};
    ASSERT_EQ(tag.Update(frame.window.get(), 0.0f, nullptr, nullptr, 0.5f, 16.0f, 0.0f), S_OK);

    // Changing the progress needs no new Update, as the triangle count is read afresh. The whole
    // stroke is measured first so that the progress stands at 0.5 when Render runs.
    tag.m_progress = 1.0f;
    const FxRender::Coverage whole = FxRender::Cover(DrawnTriangles(tag, frame));
    tag.m_progress = 0.5f;
    const FxRender::Coverage half = FxRender::Cover(DrawnTriangles(tag, frame));
    // Cleared to white, so painted black and untouched background cannot be confused.
    frame.Begin(0xFFFFFFFF);
    ASSERT_EQ(tag.Render(frame.window.get()), S_OK);
    const Platform::Image image = frame.End();

    ASSERT_GT(half.interior.size(), 100u);
    // The whole must exceed the half by a clear margin, or there would be no later part to check.
    ASSERT_GT(whole.interior.size(), half.interior.size() + 100u);
    for (const auto& [x, y] : half.interior) {
        ASSERT_EQ(image.GetPixel(x, y), 0xFF000000u) << x << "," << y;
    }
    // The later half of the stroke is not painted yet: what it would cover, apart from what the
    // first half covers, stays white.
    std::vector<std::uint8_t> firstHalf(FxRender::kWidth * FxRender::kHeight, 0);
    // Marks the first half's pixels in a map stored row by row, so the loop below can skip them
    // with one lookup.
    for (const auto& [x, y] : half.interior) {
        firstHalf[y * FxRender::kWidth + x] = 1;
    }
    int unpainted = 0;
    for (const auto& [x, y] : whole.interior) {
        if (!firstHalf[y * FxRender::kWidth + x]) {
            EXPECT_EQ(image.GetPixel(x, y), 0xFFFFFFFFu) << x << "," << y;
            ++unpainted;
        }
    }
    // Makes sure that the white check really ran on a fair number of pixels.
    EXPECT_GT(unpainted, 100);
}

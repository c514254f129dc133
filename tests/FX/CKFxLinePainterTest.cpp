/*
 * Checks a painter that turns a seeded random walk into a smooth line and draws as much of it as
 * its progress allows. generatePath samples the spline into points, buildGeometry makes vertices
 * and index pairs from them, and DrawnLines scales the line count by m_progress. The first tests
 * read those arrays directly, without a device. The later ones render frames and count pixels,
 * also with a wide line and after a device loss.
 */
#include "FX/CKFxLinePainter.h"

#include "Engine/CKD3DWindow.h"
#include "FX/SceneDrawing.h"
#include "Generic/HashRandom.h"

#include "FxGeometryFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Restores the detail factor a test changes.
class CKFxLinePainterTest : public testing::Test {
protected:
    // The factor is shared by all painters, and left changed it would alter the ten samples per
    // step that the other tests count on.
    void TearDown() override { SceneDrawing::SetDetailFactor(1.0f); }
};

// Recomputes one step of the walk apart from the painter, with a different hash input for each
// axis. The products have to wrap as 32-bit unsigned values: 1234 * 4443 * 4443 is already past
// that range.
Platform::Vector3 Walk(std::uint32_t seed, std::uint32_t k, float amplitude) {
    auto h = [](std::uint32_t s) { return hashFloat(s) - 0.5f; };
    return {amplitude * h(seed * k), amplitude * h((seed * k) ^ k), amplitude * h(seed * k * k)};
}

TEST_F(CKFxLinePainterTest, FortyStepsAtDetailOne) {
    CKFxLinePainter painter;
    painter.m_seed = 1200;
    painter.m_amplitude = {2.0f, 2.0f, 2.0f};
    ASSERT_EQ(painter.generatePath(40), S_OK);
    ASSERT_EQ(painter.buildGeometry(), S_OK);
    // 40 steps of 10 samples give 400 points. Each point adds one line, the first included, hence
    // 400 lines and 800 indices, and half the progress draws 200 of them.
    EXPECT_EQ(painter.m_pointCount, 400);
    EXPECT_EQ(painter.m_vertexCount, 400);
    EXPECT_EQ(painter.m_indexCount, 800);
    EXPECT_EQ(painter.m_primitiveCount, 400);
    painter.m_progress = 0.5f;
    EXPECT_EQ(painter.DrawnLines(), 200);
    // The first line is the degenerate pair (0, 0); then each point joins the previous one.
    EXPECT_EQ(painter.m_indices[0].first, 0);
    EXPECT_EQ(painter.m_indices[0].second, 0);
    EXPECT_EQ(painter.m_indices[1].first, 0);
    EXPECT_EQ(painter.m_indices[1].second, 1);
    EXPECT_EQ(painter.m_indices[399].first, 398);
    EXPECT_EQ(painter.m_indices[399].second, 399);
    EXPECT_EQ(painter.m_vertices[123].x, painter.m_points[123].x);
    EXPECT_EQ(painter.m_vertices[123].color, 0xFFFFFFFFu);
}

TEST_F(CKFxLinePainterTest, SamplesPerStepFollowTheDetailFactor) {
    const struct {
        // Ten samples per step are scaled by the factor and the fraction is dropped: 0.25 gives
        // 2.5, so 2 samples, and 100 steps then make 200 points.
        float detail;
        int samples;
    } cases[] = {{0.25f, 2}, {0.5f, 5}, {1.0f, 10}, {1.5f, 15}, {2.0f, 20}, {3.0f, 30}};
    for (const auto& c : cases) {
        SceneDrawing::SetDetailFactor(c.detail);
        CKFxLinePainter painter;
        painter.m_amplitude = {1.0f, 1.0f, 1.0f};
        ASSERT_EQ(painter.generatePath(100), S_OK);
        EXPECT_EQ(painter.m_pointCount, 100 * c.samples) << c.detail;
    }
}

TEST_F(CKFxLinePainterTest, PointsAreTheSplineOfTheWalk) {
    const std::uint32_t seed = 1234;
    const float a = 2.0f;
    const auto points = CKFxLinePainter::SamplePath(seed, {a, a, a}, 3, 10);
    ASSERT_EQ(points.size(), 30u);
    // The walk is preceded by three control points: q0, q1 and the origin. Their steps use the
    // numbers 4441 to 4443, while the walk proper counts from 1.
    const Platform::Vector3 t1 = Walk(seed, 4441, a), t2 = Walk(seed, 4442, a);
    const Platform::Vector3 t3 = Walk(seed, 4443, a);
    const Platform::Vector3 q0 = {t1.x + t2.x, t1.y + t2.y, t1.z + t2.z};
    const Platform::Vector3 q1 = {q0.x + t3.x, q0.y + t3.y, q0.z + t3.z};
    // At u = 0 the weights are 1/6, 4/6, 1/6 and 0; the third control point is the origin.
    EXPECT_NEAR(points[0].x, q0.x / 6 + 4 * q1.x / 6, 1e-6f);
    EXPECT_NEAR(points[0].z, q0.z / 6 + 4 * q1.z / 6, 1e-6f);
    // The second step's first point: weights over q1, origin, T(1) and T(1) + T(2).
    const Platform::Vector3 w1 = Walk(seed, 1, a);
    EXPECT_NEAR(points[10].y, q1.y / 6 + 4 * 0.0f / 6 + w1.y / 6, 1e-6f);
    // Halfway through a step the weights are (1/48, 23/48, 23/48, 1/48).
    const Platform::Vector3 w2 = Walk(seed, 2, a);
    // Index 15 is sample 5 of 10 in the second step, so u = 0.5. The control points are q1, the
    // origin, T(1) and T(1) + T(2); the origin's 23/48 share is zero and is left out of the sum.
    const float expected = (q1.x + 23 * w1.x + (w1.x + w2.x)) / 48.0f;
    EXPECT_NEAR(points[15].x, expected, 1e-6f);
}

TEST_F(CKFxLinePainterTest, SameSeedSamePointsAndNoAmplitudeCollapses) {
    const auto a = CKFxLinePainter::SamplePath(1201, {2, 2, 2}, 50, 10);
    const auto b = CKFxLinePainter::SamplePath(1201, {2, 2, 2}, 50, 10);
    const auto c = CKFxLinePainter::SamplePath(1202, {2, 2, 2}, 50, 10);
    ASSERT_EQ(a.size(), b.size());
    bool differs = false;
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].x, b[i].x);
        ASSERT_EQ(a[i].y, b[i].y);
        ASSERT_EQ(a[i].z, b[i].z);
        differs = differs || a[i].x != c[i].x;
    }
    EXPECT_TRUE(differs);
    // With no amplitude every step of the walk is zero, so all control points sit at the origin
    // and the samples can be compared exactly.
    for (const auto& p : CKFxLinePainter::SamplePath(1201, {0, 0, 0}, 50, 10)) {
        ASSERT_EQ(p.x, 0.0f);
        ASSERT_EQ(p.y, 0.0f);
        ASSERT_EQ(p.z, 0.0f);
    }
}

TEST_F(CKFxLinePainterTest, ProgressDecidesTheLinesDrawn) {
    CKFxLinePainter painter;
    painter.m_amplitude = {1, 1, 1};
    painter.generatePath(40);
    painter.buildGeometry();
    // Progress is held between 0 and 1 and the line count rounded down: 0.001 of 400 lines is 0.4,
    // so none. NaN has to be caught before the conversion to int, which is undefined for it.
    const struct {
        float progress;
        int lines;
    } cases[] = {{0.0f, 0},
                 {-1.0f, 0},
                 {0.001f, 0},
                 {0.25f, 100},
                 {1.0f, 400},
                 {1.5f, 400},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        painter.m_progress = c.progress;
        EXPECT_EQ(painter.DrawnLines(), c.lines) << c.progress;
    }
}

TEST_F(CKFxLinePainterTest, WithoutAPathNothingIsBuiltOrDrawn) {
    CKD3DWindow window(nullptr);
    CKFxLinePainter painter;
    // Building without points is an error, whereas generatePath(0) below succeeds and leaves an
    // empty path.
    EXPECT_EQ(painter.buildGeometry(), -1);
    painter.Init(&window);
    EXPECT_EQ(painter.m_primitiveCount, 0);
    EXPECT_EQ(painter.DrawnLines(), 0);
    EXPECT_EQ(painter.m_position.z, -2.0f);
    EXPECT_EQ(painter.m_scale.x, 1.0f);
    EXPECT_EQ(painter.generatePath(0), S_OK);
    EXPECT_EQ(painter.m_pointCount, 0);
}

TEST_F(CKFxLinePainterTest, ALongerPathRebuildsItsArrays) {
    CKFxLinePainter painter;
    painter.m_amplitude = {1, 1, 1};
    painter.generatePath(10);
    painter.buildGeometry();
    painter.generatePath(100);
    ASSERT_EQ(painter.buildGeometry(), S_OK);
    // Exactly 1000 entries, not 1100: the second build replaces the 100 of the first instead of
    // adding to them.
    EXPECT_EQ(painter.m_vertices.size(), 1000u);
    EXPECT_EQ(painter.m_indices.size(), 1000u);
    EXPECT_EQ(painter.m_indices[999].second, 999);
    EXPECT_EQ(painter.m_vertices[999].x, painter.m_points[999].x);
}

TEST_F(CKFxLinePainterTest, MoreThanSixteenBitIndicesCanReachIsRefused) {
    CKFxLinePainter painter;
    painter.m_amplitude = {1, 1, 1};
    // At 10 samples per step, 6553 steps end at index 65529, which fits in 16 bits. One step more
    // would need index 65539, past the limit of 65535.
    EXPECT_EQ(painter.generatePath(6553), S_OK);
    EXPECT_EQ(painter.m_pointCount, 65530);
    EXPECT_EQ(painter.generatePath(6554), -1);
    // A refused path also drops the one generated before it, so the build that follows fails
    // instead of using the old points.
    EXPECT_EQ(painter.m_pointCount, 0);
    EXPECT_EQ(painter.buildGeometry(), -1);
}

TEST_F(CKFxLinePainterTest, RenderStates) {
    CKD3DWindow window(nullptr);
    CKFxLinePainter painter;
    painter.Init(&window);
    const CKRenderStateBlock& b = painter.m_renderStateBlock;
    EXPECT_EQ(b.m_fillMode, 3);
    EXPECT_EQ(b.m_cullMode, 1);
    EXPECT_EQ(b.m_lightingOn, 0);
    EXPECT_EQ(b.m_alphaBlendingOn, 0);
    EXPECT_EQ(b.m_material.emissive.g, 0.1f);
    EXPECT_EQ(b.m_stages[0].colorOp, 3);
    EXPECT_EQ(b.m_stages[0].alphaOp, 3);
    // The index buffer and its first segment are there after Init alone, before any path is
    // generated.
    EXPECT_EQ(painter.m_indexBuffer->Segment(0).primitiveType, 2);
}

// A painter as the demo makes one, placed before the camera.
std::unique_ptr<CKFxLinePainter> PaintedLine(CKD3DWindow& window) {
    // These checks are EXPECT because ASSERT returns without a value and cannot be used in a
    // function that returns one. The position is set after Init, which would otherwise leave z at
    // -2.
    auto painter = std::make_unique<CKFxLinePainter>();
    EXPECT_EQ(painter->Init(&window), S_OK);
    painter->m_seed = 1200;
    painter->m_amplitude = {2.0f, 2.0f, 2.0f};
    EXPECT_EQ(painter->generatePath(100), S_OK);
    EXPECT_EQ(painter->buildGeometry(), S_OK);
    painter->m_position = {0, 0, 12};
    fx_geometry_test::UpdateOnce(*painter, window);
    return painter;
}

TEST_F(CKFxLinePainterTest, ThinLineDrawsWhereTheCameraLooksAsFarAsItsProgress) {
    using namespace fx_geometry_test;
    auto window = FreshWindow();
    auto painter = PaintedLine(*window);
    const sCoverage all = Coverage(RenderFrame(*window, *painter));
    EXPECT_GT(all.inside, 100);
    EXPECT_EQ(all.outside, 0);
    // 0.3 of 1000 lines draws 300. The pixels are only expected to be fewer, since their number
    // need not follow the number of lines.
    painter->m_progress = 0.3f;
    const sCoverage part = Coverage(RenderFrame(*window, *painter));
    EXPECT_GT(part.inside, 0);
    EXPECT_LT(part.inside, all.inside);
    painter->m_progress = 0.0f;
    EXPECT_EQ(Coverage(RenderFrame(*window, *painter)).inside, 0);
}

TEST_F(CKFxLinePainterTest, WideLineLandsWhereTheThinOneDoes) {
    using namespace fx_geometry_test;
    auto window = FreshWindow();
    auto painter = PaintedLine(*window);
    const Platform::Image thin = RenderFrame(*window, *painter);
    // The width can change after the geometry is built; neither the path nor the buffers are made
    // again here.
    painter->m_width = 4.0f;
    // The wide line is drawn black: on white it shows.
    const Platform::Image wide = RenderFrame(*window, *painter, 0xFFFFFFFF);
    const sCoverage c = Coverage(wide, 0xFFFFFFFF);
    EXPECT_GT(c.inside, 100);
    EXPECT_EQ(c.outside, 0);
    int thinPixels = 0;
    int covered = 0;
    // The outermost rows and columns are skipped so that the 3 x 3 search around a pixel stays
    // inside the image.
    for (std::uint32_t y = 1; y + 1 < kHeight; ++y) {
        for (std::uint32_t x = 1; x + 1 < kWidth; ++x) {
            if (!Differs(thin.GetPixel(x, y), 0xFF000000)) {
                continue;
            }
            ++thinPixels;
            // A thin pixel counts as covered when the wide line touches it or one of its eight
            // neighbours, which allows for a pixel of difference between the two ways of drawing.
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy) {
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    near = Differs(wide.GetPixel(x + dx, y + dy), 0xFFFFFFFF);
                }
            }
            covered += near;
        }
    }
    ASSERT_GT(thinPixels, 100);
    EXPECT_GT(covered, thinPixels * 9 / 10);
}

TEST_F(CKFxLinePainterTest, TheDeviceAloneHoldsTheLineWhichIsBuiltAgainAfterALoss) {
    using namespace fx_geometry_test;
    auto window = FreshWindow();
    auto painter = PaintedLine(*window);
    // Once the painter has been initialised and updated, its arrays are empty and the buffers'
    // memory copies released. The points remain, 1000 of them, and the line can be built again
    // from these.
    EXPECT_TRUE(painter->m_vertices.empty());
    EXPECT_TRUE(painter->m_indices.empty());
    EXPECT_TRUE(painter->m_vertexBuffer->MemoryCopyReleased());
    EXPECT_TRUE(painter->m_indexBuffer->MemoryCopyReleased());
    EXPECT_FALSE(painter->m_vertexBuffer->m_deviceBuffer->HoldsMemoryCopy());
    EXPECT_FALSE(painter->m_indexBuffer->m_deviceBuffer->HoldsMemoryCopy());
    EXPECT_EQ(painter->m_pointCount, 1000);
    const Platform::Image before = RenderFrame(*window, *painter);
    ASSERT_GT(Coverage(before).inside, 100);

    ASSERT_EQ(painter->OnLostDevice(), S_OK);
    EXPECT_EQ(painter->m_vertexBuffer->m_deviceBuffer, nullptr);
    // No generatePath or buildGeometry is called here, so the reset itself has to restore the
    // line.
    ASSERT_EQ(painter->OnResetDevice(window.get()), S_OK);
    // Built again, the line is still held once: neither device buffer keeps a memory copy.
    EXPECT_TRUE(painter->m_vertexBuffer->MemoryCopyReleased());
    EXPECT_TRUE(painter->m_indexBuffer->MemoryCopyReleased());
    EXPECT_FALSE(painter->m_vertexBuffer->m_deviceBuffer->HoldsMemoryCopy());
    EXPECT_FALSE(painter->m_indexBuffer->m_deviceBuffer->HoldsMemoryCopy());
    const Platform::Image after = RenderFrame(*window, *painter);
    int differing = 0;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            differing += before.GetPixel(x, y) != after.GetPixel(x, y);
        }
    }
    // The points are unchanged, so the rebuilt line has to match in every pixel, without
    // tolerance.
    EXPECT_EQ(differing, 0);
}

} // namespace

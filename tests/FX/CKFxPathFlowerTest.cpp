/*
 * Checks how a flower grows a tube along a seeded random walk, how it hands birth points to its
 * emitter, and how both look in a rendered frame. All tests but the update one call Grow, which
 * sets the seed, amplitudes and colour, then runs generatePath before buildGeometry, since the
 * tube is built around the generated points. The checks read the resulting points, vertices and
 * indices directly. The last test feeds a particle system from the flower's emitter and compares
 * two images pixel by pixel.
 */
#include "FX/CKFxPathFlower.h"
#include "FX/SceneDrawing.h"
#include "Generic/HashRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Restores the launcher's default detail after each test.
class CKFxPathFlowerTest : public ::testing::Test {
protected:
    // The factor is set through a static call and outlives the test's flower. Left at 3, it would
    // give the next test 18 samples per control point where it expects 6.
    void TearDown() override { SceneDrawing::SetDetailFactor(1.0f); }

    // A failed ASSERT returns from Grow alone, so the calling test still runs on. Half width and
    // depth are not touched here: a test that wants its own must set them before the call, because
    // buildGeometry works them into the vertices.
    static void Grow(CKFxPathFlower& flower, std::int32_t seed, int controlPoints = 100) {
        flower.m_seed = seed;
        flower.m_amplitudeX = flower.m_amplitudeY = flower.m_amplitudeZ = 2.0f;
        flower.m_color = 0xB4FFFFFF;
        ASSERT_EQ(flower.generatePath(controlPoints), S_OK);
        ASSERT_EQ(flower.buildGeometry(), S_OK);
    }
};

// Centres the hash on zero and stretches it to path units: a hash of 0.5 gives 0, and 0.75 gives
// 250.
float C(std::uint32_t s) {
    return (hashFloat(s) - 0.5f) * 1000.0f;
}

} // namespace

TEST_F(CKFxPathFlowerTest, DetailOneGivesTheDemoFlowerSizes) {
    CKFxPathFlower flower;
    EXPECT_EQ(flower.m_halfWidth, 10.0f);
    EXPECT_EQ(flower.m_depth, 10.0f);
    Grow(flower, 15);
    // 100 control points with 6 samples each make 600 points. Each point has 8 vertices (4800) and
    // room for 24 indices (14400), which is 8 triangles per point (4800).
    EXPECT_EQ(flower.m_pointCount, 600);
    EXPECT_EQ(flower.m_vertexCount, 4800);
    EXPECT_EQ(flower.m_indexCount, 14400);
    EXPECT_EQ(flower.m_primitiveCount, 4800);
    EXPECT_EQ(flower.m_emitter.m_points.GetCount(), 10);
    // Every tenth control point's last sample, in object units.
    for (int b = 0; b < 10; ++b) {
        // With 6 samples per control point, ten control points span 60 samples: b = 0 reads point
        // 59 and b = 9 reads point 599, the last one.
        const sPathPoint& p = flower.m_points[60 * (b + 1) - 1];
        EXPECT_FLOAT_EQ(flower.m_emitter.m_points[b].x, p.x / 1000.0f) << b;
        EXPECT_FLOAT_EQ(flower.m_emitter.m_points[b].z, p.z / 1000.0f) << b;
    }
}

TEST_F(CKFxPathFlowerTest, DetailScalesTheSamplesPerControlPoint) {
    // The count is 6 times the detail, cut down to a whole number: 0.25 gives 1.5 and so 1 sample,
    // while 1.5 gives 9. The number of birth points stays at 10, because it follows the control
    // points and not the samples.
    const std::pair<float, int> cases[] = {{0.25f, 1}, {0.5f, 3}, {1.5f, 9}, {3.0f, 18}};
    for (const auto& [detail, n] : cases) {
        SceneDrawing::SetDetailFactor(detail);
        CKFxPathFlower flower;
        Grow(flower, 3);
        EXPECT_EQ(flower.m_pointCount, 100 * n) << detail;
        EXPECT_EQ(flower.m_emitter.m_points.GetCount(), 10) << detail;
    }
}

TEST_F(CKFxPathFlowerTest, WalkStartsFromTheSplineOfItsSeededSteps) {
    CKFxPathFlower flower;
    const std::int32_t seed = 8;
    Grow(flower, seed, 3);
    // Unsigned, so that the products below wrap around on overflow, which would be undefined for a
    // signed seed.
    const std::uint32_t S = seed;
    // Recomputes one step of the walk independently of the class. The 2.0f is the amplitude set by
    // Grow, and each axis hashes a different mix of seed and step number: for S = 8 and k = 1 the
    // inputs are 8, 9 and 8.
    auto step = [&](std::uint32_t k) {
        return std::array<float, 3>{2.0f * C(S * k), 2.0f * C((S * k) ^ k), 2.0f * C(S * k * k)};
    };
    const auto s4441 = step(4441), s4442 = step(4442), s4443 = step(4443), s1 = step(1);
    for (int axis = 0; axis < 3; ++axis) {
        // The first two spline points are running sums of steps 4441, 4442 and 4443, so p1 already
        // contains p0.
        const float p0 = s4441[axis] + s4442[axis];
        const float p1 = p0 + s4443[axis];
        // u = 0: (P0 + 4 P1 + P2) / 6 with P2 at the origin.
        const float expected = p0 / 6.0f + 4.0f * p1 / 6.0f;
        const float got = axis == 0   ? flower.m_points[0].x
                          : axis == 1 ? flower.m_points[0].y
                                      : flower.m_points[0].z;
        EXPECT_NEAR(got, expected, 1e-2f) << axis;
        // Compares the class's own Step with the formula above for a step number outside the three
        // used for the start.
        EXPECT_FLOAT_EQ(flower.Step(1).x, s1[0]);
    }
}

TEST_F(CKFxPathFlowerTest, SameSeedSamePathOtherSeedOtherPath) {
    CKFxPathFlower a, b, c;
    // By the step formula of the walk test, seed 0 hashes 0 for x and z at every step number, and
    // only y still varies. It is therefore a special seed that must give a repeatable path too.
    Grow(a, 0);
    Grow(b, 0);
    Grow(c, 1233);
    int differing = 0;
    for (int i = 0; i < 600; ++i) {
        EXPECT_EQ(a.m_points[i].x, b.m_points[i].x);
        EXPECT_EQ(a.m_points[i].y, b.m_points[i].y);
        EXPECT_EQ(a.m_points[i].z, b.m_points[i].z);
        // Only x is compared, and the limit of 500 out of 600 leaves room for a few samples that
        // happen to agree.
        differing += a.m_points[i].x != c.m_points[i].x;
    }
    EXPECT_GT(differing, 500);
}

TEST_F(CKFxPathFlowerTest, TubeVerticesAroundEachPoint) {
    CKFxPathFlower flower;
    // These must be set before Grow, which builds the vertices from them.
    flower.m_halfWidth = 30.0f;
    flower.m_depth = 20.0f;
    Grow(flower, 24);
    // Tube offsets are divided by 500 while path points are multiplied by 0.001, so d is 0.06 and
    // c is 0.04 in object units.
    const float d = 30.0f / 500.0f, c = 20.0f / 500.0f;
    // The cross-section has four corners, and each appears twice so that the two faces meeting
    // there can have their own u and normal. Vertices 0 and 4 both sit at (-d, c), with u = 0 and
    // u = 1. There is no z offset: the ring lies flat in the x-y plane.
    const float dx[8] = {-d, d, -d, d, -d, -d, d, d};
    const float dy[8] = {c, c, -c, -c, c, -c, c, -c};
    const float u[8] = {0, 1, 0, 1, 1, 0, 0, 1};
    for (int i : {0, 1, 37, 599}) {
        const sPathPoint& p = flower.m_points[i];
        for (int k = 0; k < 8; ++k) {
            const sColoredTexturedVertexNormal& v = flower.m_vertices[8 * i + k];
            EXPECT_FLOAT_EQ(v.x, 0.001f * p.x + dx[k]) << i << "/" << k;
            EXPECT_FLOAT_EQ(v.y, 0.001f * p.y + dy[k]) << i << "/" << k;
            EXPECT_FLOAT_EQ(v.z, 0.001f * p.z) << i << "/" << k;
            EXPECT_EQ(v.color, 0xB4FFFFFFu);
            EXPECT_EQ(v.u, u[k]);
            // v alternates with the point's index: point 37 has 1 on all eight vertices, and its
            // neighbours 36 and 38 have 0.
            EXPECT_EQ(v.v, (i & 1) ? 1.0f : 0.0f);
        }
    }
}

TEST_F(CKFxPathFlowerTest, SegmentsSitAtFixedPlacesWithFaceNormals) {
    CKFxPathFlower flower;
    Grow(flower, 99);
    // Places of points 0 and 1 stay empty, every later point has its segment at 24 j.
    EXPECT_TRUE(std::all_of(&flower.m_indices[0], &flower.m_indices[48],
                            [](std::uint16_t i) { return i == 0; }));
    for (int j : {2, 3, 300, 599}) {
        // A segment's place follows from its point alone, with no packing: for j = 2 it starts at
        // index 48 and begins 16, 9, 8.
        const std::uint16_t* s = &flower.m_indices[24 * j];
        EXPECT_EQ(s[0], 8 * j) << j;
        EXPECT_EQ(s[1], 8 * (j - 1) + 1) << j;
        EXPECT_EQ(s[2], 8 * (j - 1)) << j;
        EXPECT_EQ(s[23], 8 * (j - 1) + 7) << j;
    }
    const int j = 300;
    // Vertex 8 * 300 + 7 = 2407. Triangles share vertices, so a normal is overwritten by each
    // later triangle that sets it, and the expected value comes from the last one.
    const auto& B = flower.m_vertices[8 * j + 7];
    // Vertex a + 7 of segment j is used again by segment j + 1 as p + 7; the last user is the
    // triangle (a'+6, a'+7, p'+7) of segment j + 1 where p' + 7 = a + 7.
    const auto& A2 = flower.m_vertices[8 * (j + 1) + 6];
    const auto& B2 = flower.m_vertices[8 * (j + 1) + 7];
    const float f1[3] = {A2.x - B2.x, A2.y - B2.y, A2.z - B2.z};
    const float f2[3] = {A2.x - B.x, A2.y - B.y, A2.z - B.z};
    // Cross product of the two edges. The expected normal is its negative at unit length, so
    // swapping f1 and f2 would flip the sign.
    float m[3] = {f1[1] * f2[2] - f1[2] * f2[1], f1[2] * f2[0] - f1[0] * f2[2],
                  f1[0] * f2[1] - f1[1] * f2[0]};
    const float mLength = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    // Guards the divisions below: a triangle without area would give a zero length.
    ASSERT_GT(mLength, 0.0f);
    EXPECT_NEAR(B.nx, -m[0] / mLength, 1e-5f);
    EXPECT_NEAR(B.ny, -m[1] / mLength, 1e-5f);
    EXPECT_NEAR(B.nz, -m[2] / mLength, 1e-5f);
    // Every normal that was written is a unit vector; the sides of a tube along x are flat.
    for (int i = 16; i < 4800; ++i) {
        const auto& v = flower.m_vertices[i];
        const float l = std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz);
        EXPECT_NEAR(l, 1.0f, 1e-4f) << i;
    }
}

TEST_F(CKFxPathFlowerTest, UpdateMovesTheEmitterWithTheFlower) {
    CKFxPathFlower flower;
    flower.m_position = {0.0f, 0.0f, 3.0f};
    flower.m_scale = {1.0f, 1.0f, 1.0f};
    // Called on a flower that was never grown and without a window, so the update must cope with
    // no geometry.
    ASSERT_EQ(flower.Update(nullptr, 0, nullptr, nullptr, 0, 16, 0), S_OK);
    EXPECT_EQ(flower.m_emitter.m_emissionPosition.z, 3.0f);
    // Row 3 of the matrix holds the translation, and its element 2 is z.
    EXPECT_EQ(flower.m_worldMatrix.m[3][2], 3.0f);
}

TEST_F(CKFxPathFlowerTest, RegrowingReplacesTheBirthPoints) {
    CKFxPathFlower flower;
    Grow(flower, 5);
    // 30 control points give 180 samples and 3 birth points. Had the new points been added to the
    // old ones, the emitter would hold 13.
    Grow(flower, 5, 30);
    EXPECT_EQ(flower.m_pointCount, 180);
    EXPECT_EQ(flower.m_emitter.m_points.GetCount(), 3);
}

// ---- One frame of a flower and its particles on the headless device ----

#include "Engine/CKD3DTexture.h"
#include "FX/CKFxParticleSystem.h"
#include "FxRenderDevice.h"

TEST_F(CKFxPathFlowerTest, OneFrameOfAFlowerWithItsParticles) {
    ASSERT_FX_DEVICE();
    // Look at the middle of the walk from far enough to see all of it.
    // A thick tube on a tight walk, so that the tube is a few pixels across.
    CKFxPathFlower flower;
    flower.m_halfWidth = flower.m_depth = 60.0f;
    Grow(flower, 3);
    // Grow has just set the amplitudes to 2 and its own colour, so these values come after it, and
    // path and geometry are made again.
    flower.m_amplitudeX = flower.m_amplitudeY = flower.m_amplitudeZ = 0.5f;
    flower.m_color = 0xFFFFFFFF;
    ASSERT_EQ(flower.generatePath(100), S_OK);
    ASSERT_EQ(flower.buildGeometry(), S_OK);
    // The bounds start inside out, so the first point replaces both.
    Platform::Vector3 lo = {1e9f, 1e9f, 1e9f}, hi = {-1e9f, -1e9f, -1e9f};
    for (int i = 0; i < flower.m_pointCount; ++i) {
        const sPathPoint& p = flower.m_points[i];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const Platform::Vector3 position = {0.0f, 0.0f, 3.0f};
    // 0.0005 is half of the 0.001 path scale: it turns the sum of two bounds into their middle in
    // object units.
    const Platform::Vector3 middle = {position.x + 0.0005f * (lo.x + hi.x),
                                      position.y + 0.0005f * (lo.y + hi.y),
                                      position.z + 0.0005f * (lo.z + hi.z)};
    const float extent = 0.001f * std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    // The camera stands back along z by 1.5 times the largest side plus 2, so an extent of 1 puts
    // it 3.5 units in front of the middle.
    const Platform::Matrix view = Platform::MatrixLookAtLH(
        {middle.x, middle.y, middle.z - 1.5f * extent - 2.0f}, middle, {0.0f, 1.0f, 0.0f});
    FxRender::Frame frame(view);
    ASSERT_EQ(flower.Init(frame.window.get()), S_OK);
    flower.m_position = position;
    ASSERT_EQ(flower.buildGeometry(), S_OK);

    CKD3DTexture puff;
    ASSERT_EQ(puff.LoadTextureFromFile(frame.window.get(),
                                       FxRender::Media("images/Poof_alpha.tga").c_str()),
              S_OK);
    CKFxParticleSystem particles;
    particles.m_texture = &puff;
    ASSERT_EQ(particles.Init(frame.window.get()), S_OK);
    // One burst asks for 10 particles, one more than the limit, so the live count expected below
    // is 9.
    particles.m_particleLimit = 9;
    particles.m_pullOn = 0;
    particles.m_seed = 12345;
    CKParticleEmitterComplex& emitter = flower.m_emitter;
    emitter.m_burstSize = 10;
    emitter.m_burstInterval = 0.05f;
    emitter.m_lifetime = 100.0f;
    emitter.m_size = 2.0f;
    emitter.m_color = {0.35686275f, 0.65294117f, 0.9882353f, 1.0f};
    ASSERT_EQ(particles.addEmitter(&emitter), S_OK);
    ASSERT_EQ(particles.reserveParticles(), S_OK);

    const float spectrum[1024] = {};
    // The flower goes first because its update moves the emitter to the flower's position, and the
    // particles are born from there in the next call.
    ASSERT_EQ(flower.Update(frame.window.get(), 0, spectrum, nullptr, 0, 16, 1), S_OK);
    ASSERT_EQ(particles.Update(frame.window.get(), 0, spectrum, nullptr, 0, 100.0f, 1), S_OK);
    ASSERT_EQ(emitter.m_liveCount, 9u);
    // Every particle sits on the tube's path.
    for (const sSimParticle* p = emitter.m_liveList; p; p = p->next) {
        bool onPath = false;
        for (int i = 0; i < flower.m_pointCount && !onPath; ++i) {
            const sPathPoint& q = flower.m_points[i];
            onPath = std::fabs(p->position.x - (0.001f * q.x + position.x)) < 1e-4f &&
                     std::fabs(p->position.y - (0.001f * q.y + position.y)) < 1e-4f &&
                     std::fabs(p->position.z - (0.001f * q.z + position.z)) < 1e-4f;
        }
        EXPECT_TRUE(onPath);
    }

    Platform::Light light{};
    light.type = Platform::LightType::Directional;
    light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.direction = Platform::Vec3Normalize({0.3f, -0.5f, 1.0f});
    constexpr std::uint32_t kBackground = 0xFF404040;

    // Nothing is updated between the two calls below, so their images differ by the particles
    // alone. These are drawn after the tube, on top of it.
    auto draw = [&](bool withParticles) {
        frame.Begin(kBackground);
        frame.Device().SetLight(0, light);
        frame.Device().LightEnable(0, true);
        EXPECT_EQ(flower.Render(frame.window.get()), S_OK);
        if (withParticles) {
            EXPECT_EQ(particles.Render(frame.window.get()), S_OK);
        }
        return frame.End();
    };
    const Platform::Image tube = draw(false);
    const Platform::Image both = draw(true);

    // The tube: drawn where its triangles lie, the background untouched elsewhere.
    std::vector<FxRender::ScreenTriangle> tubeTriangles;
    std::vector<sColoredTexturedVertexNormal> vertices;
    std::vector<std::uint16_t> indices;
    // Reads the geometry through CopyGeometry and not from the arrays, which the painter's Init
    // test finds released once the device holds them.
    ASSERT_TRUE(flower.CopyGeometry(vertices, indices));
    auto corner = [&](std::uint16_t index) {
        const sColoredTexturedVertexNormal& v = vertices.at(index);
        return frame.Project(Platform::Vec3TransformCoord({v.x, v.y, v.z}, flower.m_worldMatrix));
    };
    for (int t = 0; t < flower.m_primitiveCount; ++t) {
        const std::uint16_t* i = &indices.at(3 * static_cast<std::size_t>(t));
        tubeTriangles.push_back({corner(i[0]), corner(i[1]), corner(i[2])});
    }
    const FxRender::Coverage tubeCover = FxRender::Cover(tubeTriangles);
    // Makes sure the tube covers enough pixels for the share below to mean something.
    ASSERT_GT(tubeCover.interior.size(), 200u);
    int drawn = 0;
    for (const auto& [x, y] : tubeCover.interior) {
        drawn += tube.GetPixel(x, y) != kBackground;
    }
    EXPECT_GT(drawn, int(tubeCover.interior.size() * 95 / 100));
    for (const auto& [x, y] : tubeCover.exterior) {
        // ASSERT stops at the first wrong pixel and so avoids a flood of messages.
        ASSERT_EQ(tube.GetPixel(x, y), kBackground) << x << "," << y;
    }

    // The particles add light: nowhere darker, bluer where they cover the background, and the
    // rest of the frame as it was. Where they cover is where their buffers draw: quads, or the
    // outlines around the puff where its texture leaves a blank border.
    const auto* v =
        reinterpret_cast<const CKFxParticleSystem::sParticle_t*>(particles.m_vertexBuffer->m_data);
    const auto* particleIndices =
        reinterpret_cast<const std::uint32_t*>(particles.m_indexBuffer->m_data);
    const FxRender::Coverage quadCover = FxRender::Cover(FxRender::IndexedTriangles(
        v, particleIndices, particles.m_indexBuffer->Segment(0).primitiveCount,
        [&](const Platform::Vector3& p) { return frame.Project(p); }));
    // Starts with every pixel marked and clears just the exterior ones, so a pixel that Cover puts
    // in neither list still counts as near the tube.
    std::vector<std::uint8_t> nearTube(FxRender::kWidth * FxRender::kHeight, 1);
    for (const auto& [x, y] : tubeCover.exterior) {
        nearTube[y * FxRender::kWidth + x] = 0;
    }
    int brightened = 0, counted = 0;
    for (const auto& [x, y] : quadCover.interior) {
        const FxRender::Rgb before = FxRender::Split(tube.GetPixel(x, y));
        const FxRender::Rgb after = FxRender::Split(both.GetPixel(x, y));
        EXPECT_GE(after.r, before.r);
        EXPECT_GE(after.b, before.b);
        if (!nearTube[y * FxRender::kWidth + x]) {
            ++counted;
            // The background is 0x40 = 64 in each channel, so blue must reach at least 104 and
            // rise no less than red, in line with the emitter's mostly blue colour.
            brightened += after.b >= before.b + 40 && after.b - before.b >= after.r - before.r;
        }
    }
    ASSERT_GT(counted, 200);
    // The puff fades out towards its edges, so only its middle is clearly bluer.
    EXPECT_GT(brightened, counted / 5);
    EXPECT_LT(brightened, counted);
    for (const auto& [x, y] : quadCover.exterior) {
        ASSERT_EQ(both.GetPixel(x, y), tube.GetPixel(x, y)) << x << "," << y;
    }
}

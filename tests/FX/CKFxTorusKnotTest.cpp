/*
 * Exercises an effect that sweeps a figure-eight cross-section along a closed knot curve and draws
 * it as a lit, blended tube. RingCount turns a detail factor into a number of rings, and BuildMesh
 * fills caller-owned vertex and index arrays for that many rings, joining the last one to the
 * first. Init sizes the buffers from the shared detail factor, and Update and Render then produce
 * a frame. The geometry tests call the static functions directly and need no device; the last two
 * tests use the shared headless device.
 */
#include "FX/CKFxTorusKnot.h"

#include "Engine/CKD3DTexture.h"
#include "Engine/CKD3DWindow.h"

#include "FX/SceneDrawing.h"
#include "FxGeometryFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct sMesh {
    std::vector<sColoredTexturedVertexNormal> vertices;
    std::vector<std::uint16_t> indices;
};

// BuildMesh writes through raw pointers, so the arrays must have their full size beforehand: 20
// vertices and 40 triangles, hence 120 indices, for each ring. With 125 rings that is 2500
// vertices and 15000 indices.
sMesh Build(int rings, float morph, float thickness) {
    sMesh mesh;
    mesh.vertices.resize(20 * rings);
    mesh.indices.resize(120 * rings);
    CKFxTorusKnot::BuildMesh(mesh.vertices.data(), mesh.indices.data(), rings, 4.0f, 7.0f, morph,
                             thickness);
    return mesh;
}

TEST(CKFxTorusKnotTest, RingsFollowTheDetailFactor) {
    const struct {
        float detail;
        int rings;
    } cases[] = {{0.25f, 125},   {0.5f, 250},  {1.0f, 500},
                 {1.5f, 750},    {2.0f, 1000}, {3.0f, 1500},
                 {100.0f, 3276}, {0.0f, 0},    {std::numeric_limits<float>::quiet_NaN(), 0}};
    // The count is 500 times the detail, capped so that vertex numbers fit 16-bit indices: 3276
    // rings have 65520 vertices, while 3277 would have 65540, more than the 65536 that can be
    // addressed. Detail 100 would give 50000 rings and hits that cap. Zero and NaN both give no
    // rings.
    for (const auto& c : cases) {
        EXPECT_EQ(CKFxTorusKnot::RingCount(c.detail), c.rings) << c.detail;
    }
    // Detail 1.0: 10000 vertices, 20000 triangles, 60000 indices.
    const int rings = CKFxTorusKnot::RingCount(1.0f);
    EXPECT_EQ(CKFxTorusKnot::kVerticesPerRing * rings, 10000);
    EXPECT_EQ(CKFxTorusKnot::kTrianglesPerRing * rings, 20000);
    EXPECT_EQ(CKFxTorusKnot::kIndicesPerRing * rings, 60000);
}

TEST(CKFxTorusKnotTest, WithoutMorphTheCurveLiesOnACylinderOfRadiusTwo) {
    // 500 rings is what detail 1.0 gives. Morph and thickness are 0, so only the plain curve and
    // the built-in ring radius are left to measure.
    const int rings = 500;
    const sMesh mesh = Build(rings, 0.0f, 0.0f);
    for (int i = 0; i < rings; ++i) {
        // The figure eight (sin 2θ, cos θ) averages to 0 over its 20 samples, so the ring's
        // mean is its curve point.
        double c[3] = {0, 0, 0};
        for (int j = 0; j < 20; ++j) {
            const auto& v = mesh.vertices[20 * i + j];
            c[0] += v.x / 20.0;
            c[1] += v.y / 20.0;
            c[2] += v.z / 20.0;
            ASSERT_EQ(v.color, 0xB4FFFFFFu);
        }
        // The distance is taken in x and z only, because the cylinder's axis is y and the curve is
        // free to move along it.
        ASSERT_NEAR(std::hypot(c[0], c[2]), 2.0, 1e-4) << i;
        // Vertex 0 of a ring (θ = 0) lies one ring radius from the curve along the side vector.
        const auto& v0 = mesh.vertices[20 * i];
        const double radius =
            std::sqrt((v0.x - c[0]) * (v0.x - c[0]) + (v0.y - c[1]) * (v0.y - c[1]) +
                      (v0.z - c[2]) * (v0.z - c[2]));
        ASSERT_GE(radius, 0.3 - 1e-4) << i;
        ASSERT_LE(radius, 0.7 + 1e-4) << i;
        // The tube swells and shrinks along its length: 628.31854 is 100 full turns, so with 500
        // rings one wave takes 5 rings. Ring 0 has radius 0.2 x 2.5 = 0.5 and ring 1 has 0.2 x
        // (0.951 + 2.5) = 0.69; the sine's limits give the range 0.3 to 0.7 tested above.
        ASSERT_NEAR(radius, 0.2 * (std::sin(628.31854 * i / rings) + 2.5), 1e-4) << i;
    }
}

TEST(CKFxTorusKnotTest, LastRingClosesOntoTheFirst) {
    const int rings = 125;
    const sMesh mesh = Build(rings, 3.0f, 0.1f);
    const int last = 120 * (rings - 1);
    for (int j = 0; j < 20; ++j) {
        // The cross-section is closed too, so vertex 19 is followed by vertex 0 of the same ring.
        const int j1 = (j + 1) % 20;
        // The next ring after the last is ring 0, so b and c carry no ring offset. For j = 19 the
        // corners are a = 2499, b = 19, c = 0 and e = 2480; without the wrap b would be 2519,
        // beyond the 2500 vertices.
        const int a = 20 * (rings - 1) + j, b = j, c = j1, e = 20 * (rings - 1) + j1;
        const int expected[6] = {a, b, c, a, c, e};
        for (int k = 0; k < 6; ++k) {
            ASSERT_EQ(mesh.indices[last + 6 * j + k], expected[k]) << j << " " << k;
        }
    }
    // The same pattern away from the seam: the first quad joins vertices 0 and 1 of ring 0 to 20
    // and 21 of ring 1.
    const int first[6] = {0, 20, 21, 0, 21, 1};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(mesh.indices[k], first[k]);
    }
}

TEST(CKFxTorusKnotTest, EachVertexKeepsTheNormalOfItsLastTriangle) {
    const int rings = 125;
    const sMesh mesh = Build(rings, 1.0f, 0.0f);
    // Recomputes a triangle's unit normal from the finished mesh: the cross product of its two
    // edges, negated. The sign matters, because the opposite one would turn the lighting inside
    // out. It serves as the reference for the stored normals.
    auto facet = [&](int triangle) {
        const auto& x = mesh.vertices[mesh.indices[3 * triangle]];
        const auto& y = mesh.vertices[mesh.indices[3 * triangle + 1]];
        const auto& z = mesh.vertices[mesh.indices[3 * triangle + 2]];
        const float ux = x.x - y.x, uy = x.y - y.y, uz = x.z - y.z;
        const float vx = x.x - z.x, vy = x.y - z.y, vz = x.z - z.z;
        float n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (float& c : n) {
            c = -c / length;
        }
        return std::vector<float>(n, n + 3);
    };
    // Ring 1: vertex j >= 1 is last used by the second triangle of its own quad (2j + 1);
    // vertex 0 by the ring's last triangle (39), which wraps round to it.
    // Ring 0: its vertices are last used by the closing ring N - 1: vertex j >= 1 by that
    // ring's triangle 2j, vertex 0 by its triangle 39.
    const struct {
        // Normals are overwritten, not averaged, as the triangles are built in order. Vertex 25 is
        // vertex 5 of ring 1: its own quad is triangles 50 and 51, and ring 2's triangles don't
        // use it, so 51 has the last word.
        int vertex;
        int triangle;
    } cases[] = {{20 + 0, 40 + 39},
                 {20 + 5, 40 + 11},
                 {20 + 19, 40 + 39},
                 {0, 40 * (rings - 1) + 39},
                 {7, 40 * (rings - 1) + 14}};
    for (const auto& c : cases) {
        const auto n = facet(c.triangle);
        const auto& v = mesh.vertices[c.vertex];
        EXPECT_NEAR(v.nx, n[0], 1e-6f) << c.vertex;
        EXPECT_NEAR(v.ny, n[1], 1e-6f) << c.vertex;
        EXPECT_NEAR(v.nz, n[2], 1e-6f) << c.vertex;
        EXPECT_NEAR(std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1.0f, 1e-5f);
    }
}

TEST(CKFxTorusKnotTest, ThicknessWidensEveryRing) {
    const sMesh thin = Build(125, 0.0f, 0.0f);
    const sMesh thick = Build(125, 0.0f, 0.5f);
    // Vertex 0 of ring 0 moves out along the same side vector by the added thickness.
    const auto& a = thin.vertices[0];
    // Thickness is added to the ring radius, not multiplied in: ring 0 goes from 0.5 to 1.0, so
    // the vertex moves by exactly 0.5.
    const auto& b = thick.vertices[0];
    EXPECT_NEAR(std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                          (a.z - b.z) * (a.z - b.z)),
                0.5f, 1e-5f);
}

TEST(CKFxTorusKnotTest, RenderStatesWithAndWithoutTexture) {
    // The window has no device, so only the states that Init records are compared here and its
    // results are not looked at.
    CKD3DWindow window(nullptr);
    CKD3DTexture texture;
    CKFxTorusKnot mapped;
    // The texture has to be set before Init, which chooses the first stage's operation by whether
    // there is one.
    mapped.m_texture = &texture;
    CKFxTorusKnot plain;
    mapped.Init(&window);
    plain.Init(&window);
    const CKRenderStateBlock& b = mapped.m_renderStateBlock;
    EXPECT_EQ(b.m_fillMode, 3);
    EXPECT_EQ(b.m_cullMode, 3);
    EXPECT_EQ(b.m_lightingOn, 1);
    EXPECT_EQ(b.m_specular, 1.0f);
    EXPECT_EQ(b.m_alphaBlendingOn, 1);
    EXPECT_EQ(b.m_sourceBlend, 5);
    EXPECT_EQ(b.m_destinationBlend, 6);
    EXPECT_EQ(b.m_ambientColor.g, 0.0f);
    EXPECT_EQ(b.m_material.ambient.b, 0.4f);
    EXPECT_EQ(b.m_material.power, CKFxTorusKnot::kSpecularPower);
    EXPECT_EQ(b.m_stages[0].colorOp, 4);
    EXPECT_EQ(b.m_stages[0].flags, 0x10u);
    EXPECT_EQ(plain.m_renderStateBlock.m_stages[0].colorOp, 3);
    EXPECT_EQ(plain.m_renderStateBlock.m_stages[0].texture, nullptr);
}

TEST(CKFxTorusKnotTest, KnotDrawsWhereTheCameraLooks) {
    using namespace fx_geometry_test;
    auto window = FreshWindow();
    CKFxTorusKnot knot;
    ASSERT_EQ(knot.Init(window.get()), S_OK);
    knot.m_position = {0, 0, 12};
    knot.m_scale = {1, 1, 1};
    ASSERT_EQ(UpdateOnce(knot, *window, 0.02f, 0.0f, 0.5f), S_OK);
    // This count is 40 x 500 and so relies on the shared detail factor being 1.0.
    EXPECT_EQ(knot.m_indexBuffer->Segment(0).primitiveCount, 20000);
    const sCoverage c = Coverage(RenderFrame(*window, knot));
    // The figure eight's two lobes are wound opposite ways, so culling hides one lobe's outer
    // face and the other's inner one: roughly half the tube's silhouette shows.
    EXPECT_GT(c.inside, 150);
    // The viewport covers only the middle of the back buffer, so a changed pixel outside it would
    // mean the knot had drawn past its limits.
    EXPECT_EQ(c.outside, 0);
}

TEST(CKFxTorusKnotTest, MeshSizeFollowsTheLaunchersDetail) {
    using namespace fx_geometry_test;
    auto window = FreshWindow();
    for (const auto& [detail, rings] : {std::pair{0.25f, 125}, std::pair{3.0f, 1500}}) {
        // The factor is shared by the whole program and is read during Init, so it is set before
        // each new knot. At 3.0 the buffers hold 30000 vertices and 180000 indices.
        SceneDrawing::SetDetailFactor(detail);
        CKFxTorusKnot knot;
        ASSERT_EQ(knot.Init(window.get()), S_OK);
        EXPECT_EQ(knot.m_vertexBuffer->Segment(0).vertexCount, 20 * rings);
        EXPECT_EQ(knot.m_vertexBuffer->Segment(0).usedValue, 20 * rings);
        EXPECT_EQ(knot.m_indexBuffer->Segment(0).indexCount, 120 * rings);
        EXPECT_EQ(knot.m_indexBuffer->Segment(0).primitiveCount, 40 * rings);
    }
    // Puts the shared factor back to 1.0 for the tests that follow in the same process.
    SceneDrawing::SetDetailFactor(1.0f);
}

} // namespace

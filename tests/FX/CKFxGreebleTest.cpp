/*
 * Checks a tower of 64 rings with 30 boxes each, from its formulas up to its pixels. The first
 * tests call the static functions for ring radius and box centre with hand-picked numbers, and the
 * mesh test rebuilds the expected box sizes and places from the same hash and rotation helpers.
 * The later tests work on whole objects: Init chooses the render states, one update readies the
 * geometry, and a rendered frame is judged by how many pixels fall inside and outside the expected
 * area. The wireframe flag has to be set before Init, and the position and phase before the
 * update.
 */
#include "FX/CKFxGreeble.h"

#include "Engine/CKD3DWindow.h"
#include "FX/BoxLayout.h"

#include "FxGeometryFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Measures positions only; colour and normal play no part.
float Distance(const sColoredVertexNormal& a, const sColoredVertexNormal& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST(CKFxGreebleTest, RingRadiusStaysWithinItsSwing) {
    for (int r = 0; r < CKFxGreeble::kRings; ++r) {
        // The sine runs from -1 to 1, so the radius runs from (-1 + 1.5) * 0.5 + 0.6 = 0.85 to (1
        // + 1.5) * 0.5 + 0.6 = 1.85.
        const float radius = CKFxGreeble::RingRadius(r, 0.0f, 0.6f, 1.0f);
        EXPECT_GE(radius, 0.85f) << r;
        EXPECT_LE(radius, 1.85f) << r;
    }
    // sin(0.5 * (0 + 0)) = 0: (0 + 1.5) * 0.5 + 0.6.
    EXPECT_FLOAT_EQ(CKFxGreeble::RingRadius(0, 0.0f, 0.6f, 1.0f), 1.35f);
}

TEST(CKFxGreebleTest, BoxCentresClimbWithTheirRunningNumber) {
    const Platform::Vector3 size = {5.0f, 5.0f, 5.0f};
    for (int r : {0, 1, 31, 63}) {
        for (int i : {0, 1, 29}) {
            const sFloat3 c = CKFxGreeble::BoxCentre(r, i, size, 1.3f, 0.6f, 1.0f);
            // The running number grows by 64 per ring although a ring has only 30 boxes, so box 29
            // of ring 0 has number 29 and box 0 of ring 1 has 64, at height 0.75.
            EXPECT_FLOAT_EQ(c.y, 5.0f * 0.15f * (64.0f * r + i) / 64.0f) << r << " " << i;
        }
    }
    // Neighbours in a ring differ by 0.75 / 64, about 0.0117, and the same box one ring up by
    // 0.75. Subtracting two close floats loses digits, hence the tolerance below.
    const float perBox = CKFxGreeble::BoxCentre(3, 5, size, 0, 0.6f, 1).y -
                         CKFxGreeble::BoxCentre(3, 4, size, 0, 0.6f, 1).y;
    const float perRing = CKFxGreeble::BoxCentre(4, 4, size, 0, 0.6f, 1).y -
                          CKFxGreeble::BoxCentre(3, 4, size, 0, 0.6f, 1).y;
    EXPECT_NEAR(perBox, 0.15f * 5.0f / 64.0f, 1e-5f);
    EXPECT_NEAR(perRing, 0.15f * 5.0f, 1e-5f);
}

TEST(CKFxGreebleTest, BoxCentreOnItsCircle) {
    // Phase 0, ring 0, box 7: angle sin(0) + 7 + 0, radius 1.35, offset e = 0.5 * 0.3 * sin(0).
    const sFloat3 c = CKFxGreeble::BoxCentre(0, 7, {1, 1, 1}, 0.0f, 0.6f, 1.0f);
    // x takes the sine and z the cosine, so angle 0 lies on the +z axis.
    EXPECT_FLOAT_EQ(c.x, std::sin(7.0f) * 1.35f);
    EXPECT_FLOAT_EQ(c.z, std::cos(7.0f) * 1.35f);
}

TEST(CKFxGreebleTest, MeshOfTheWholeTower) {
    std::vector<sColoredVertexNormal> vertices(CKFxGreeble::kVertexCount);
    std::vector<std::uint16_t> indices(CKFxGreeble::kIndexCount);
    const Platform::Vector3 size = {1.0f, 1.0f, 1.0f};
    const float phase = 2.5f;
    CKFxGreeble::BuildVertices(vertices.data(), size, phase, 0.6f, 1.0f,
                               CKFxGreeble::kWireframeColor);
    CKFxGreeble::BuildIndices(indices.data());

    for (const sColoredVertexNormal& v : vertices) {
        // ASSERT stops at the first wrong vertex instead of reporting up to 46080 of them.
        ASSERT_EQ(v.color, 0xFF102040u);
    }
    for (int ring : {0, 17, 63}) {
        // Every box of a ring has the half-extents 0.1 * (v + 1) of the ring's unit vector.
        const sFloat3 u = hashUnitVector(static_cast<std::uint32_t>(ring + 12345));
        for (int i : {0, 29}) {
            // A box owns 24 consecutive vertices, so box 29 of ring 17 begins at 24 * (510 + 29) =
            // 12936.
            const sColoredVertexNormal* box = &vertices[24 * (30 * ring + i)];
            SCOPED_TRACE(testing::Message() << "ring " << ring << " box " << i);
            // Vertices 1, 2 and 4 each differ from vertex 0 along one axis, so the distances are
            // full edges, twice the half-extents. A rotation keeps lengths, which lets the turned
            // vertices be measured directly.
            EXPECT_NEAR(Distance(box[0], box[1]), 0.2f * (u.x + 1.0f), 1e-5f);
            EXPECT_NEAR(Distance(box[0], box[2]), 0.2f * (u.y + 1.0f), 1e-5f);
            EXPECT_NEAR(Distance(box[0], box[4]), 0.2f * (u.z + 1.0f), 1e-5f);
            // The box's own centre is carried by its turn (0, k, w) as a whole.
            const float w = 0.5f * std::sin(phase + ring / 10.0f);
            // The turn repeats after 30 running numbers: ring 17, box 29 has number 1117 and k =
            // 7.
            const int k = (64 * ring + i) % 30;
            const sMatrix3 m = RotationMatrixFromAngles({0.0f, float(k), w}, 0);
            const sFloat3 c = CKFxGreeble::BoxCentre(ring, i, size, phase, 0.6f, 1.0f);
            // The corners lie evenly around the box's centre, so their mean is that centre after
            // the turn.
            float mean[3] = {0, 0, 0};
            for (int v = 0; v < 24; ++v) {
                mean[0] += box[v].x / 24;
                mean[1] += box[v].y / 24;
                mean[2] += box[v].z / 24;
            }
            for (int j = 0; j < 3; ++j) {
                // The centre is a row vector multiplied by the matrix from the left, so component
                // j uses column j.
                EXPECT_NEAR(mean[j], c.x * m.m[0][j] + c.y * m.m[1][j] + c.z * m.m[2][j], 1e-4f);
            }
            // The exact comparison holds for turned boxes too: the normals keep the directions of
            // the unturned faces.
            EXPECT_EQ(box[0].nz, -1.0f);
            EXPECT_EQ(box[23].nx, 1.0f);
        }
    }
    EXPECT_EQ(indices[0], 0);
    // Box 1919 is the last of 64 * 30, and its index 46076 still fits into 16 bits.
    EXPECT_EQ(indices.back(), 24 * 1919 + 20);
}

TEST(CKFxGreebleTest, RenderStatesOfTheTwoLooks) {
    CKD3DWindow window(nullptr);
    CKFxGreeble solid;
    CKFxGreeble wire;
    // Init picks the states by this flag, so it is set first.
    wire.m_wireframe = 1;
    ASSERT_EQ(solid.Init(&window), S_OK);
    ASSERT_EQ(wire.Init(&window), S_OK);
    const CKRenderStateBlock& s = solid.m_renderStateBlock;
    const CKRenderStateBlock& w = wire.m_renderStateBlock;
    EXPECT_EQ(s.m_fillMode, 3);
    EXPECT_EQ(s.m_lightingOn, 1);
    EXPECT_EQ(s.m_specular, 1.0f);
    EXPECT_EQ(s.m_sourceBlend, 3);
    EXPECT_EQ(s.m_destinationBlend, 4);
    EXPECT_EQ(w.m_fillMode, 2);
    EXPECT_EQ(w.m_lightingOn, 0);
    EXPECT_EQ(w.m_specular, 0.0f);
    EXPECT_EQ(w.m_sourceBlend, 2);
    EXPECT_EQ(w.m_destinationBlend, 2);
    // What follows is common to both looks; only fill mode, lighting, specular and blend factors
    // differ above.
    for (const CKRenderStateBlock* b : {&s, &w}) {
        EXPECT_EQ(b->m_alphaBlendingOn, 1);
        EXPECT_EQ(b->m_cullMode, 1);
        EXPECT_EQ(b->m_depthTest, 1);
        EXPECT_EQ(b->m_depthWrite, 1);
        EXPECT_EQ(b->m_material.diffuse.r, 0.5f);
        EXPECT_EQ(b->m_material.ambient.g, 0.2f);
        EXPECT_EQ(b->m_material.power, CKFxGreeble::kSpecularPower);
        ASSERT_EQ(b->m_stages.GetCount(), 8);
        EXPECT_EQ(b->m_stages[0].colorOp, 3);
        EXPECT_EQ(b->m_stages[0].colorArg2, 0);
        EXPECT_EQ(b->m_stages[1].colorOp, 1);
    }
    // A second Init keeps the buffers it made.
    auto* buffer = solid.m_vertexBuffer.get();
    solid.Init(&window);
    EXPECT_EQ(solid.m_vertexBuffer.get(), buffer);
}

TEST(CKFxGreebleTest, BothLooksDrawWhereTheCameraLooks) {
    using namespace fx_geometry_test;
    for (std::uint8_t wireframe : {0, 1}) {
        // A std::uint8_t would be printed as a character, so it is widened first.
        SCOPED_TRACE(int(wireframe));
        auto window = FreshWindow();
        CKFxGreeble greeble;
        greeble.m_wireframe = wireframe;
        ASSERT_EQ(greeble.Init(window.get()), S_OK);
        ASSERT_EQ(greeble.generateGeometry({5, 5, 5}), S_OK);
        greeble.m_position = {0.0f, -2.4f, 9.0f};
        greeble.m_scale = {1, 1, 1};
        greeble.m_phase = 1.0f;
        ASSERT_EQ(UpdateOnce(greeble, *window), S_OK);
        EXPECT_EQ(greeble.m_indexBuffer->Segment(0).primitiveCount, 11520);
        EXPECT_EQ(greeble.m_vertexBuffer->Segment(0).vertexCount, 46080);
        const sCoverage c = Coverage(RenderFrame(*window, greeble));
        // The bound is 3072 / 20 = 153 pixels, so a few stray ones are not enough.
        EXPECT_GT(c.inside, 64 * 48 / 20);
        EXPECT_EQ(c.outside, 0);
    }
}

TEST(CKFxGreebleTest, DrawsAgainAfterADeviceReset) {
    using namespace fx_geometry_test;
    auto window = FreshWindow();
    CKFxGreeble greeble;
    ASSERT_EQ(greeble.Init(window.get()), S_OK);
    // There is no generateGeometry call here: Init and one update suffice to get a picture.
    greeble.m_position = {0.0f, -2.4f, 9.0f};
    greeble.m_scale = {1, 1, 1};
    ASSERT_EQ(UpdateOnce(greeble, *window), S_OK);
    const sCoverage before = Coverage(RenderFrame(*window, greeble));
    ASSERT_GT(before.inside, 0);

    // The order counts: the device objects are let go first, then the device is reset, and only
    // then is the state block made again.
    EXPECT_EQ(greeble.OnLostDevice(), S_OK);
    EXPECT_EQ(greeble.m_vertexBuffer->m_deviceBuffer, nullptr);
    EXPECT_EQ(greeble.m_indexBuffer->m_deviceBuffer, nullptr);
    EXPECT_EQ(greeble.m_renderStateBlock.m_stateBlock, nullptr);
    Platform::PresentParameters parameters = FrameParameters();
    ASSERT_EQ(window->m_device->Reset(parameters), S_OK);
    ASSERT_EQ(greeble.OnResetDevice(window.get()), S_OK);
    EXPECT_NE(greeble.m_renderStateBlock.m_stateBlock, nullptr);
    // Drawn from the kept memory copies, without a new update.
    const sCoverage after = Coverage(RenderFrame(*window, greeble));
    // Nothing about the object has changed, so the pixel count must match exactly.
    EXPECT_EQ(after.inside, before.inside);
    EXPECT_EQ(after.outside, 0);
}

} // namespace

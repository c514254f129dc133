/*
 * Checks a cloud of small cubes scattered over a sphere or ellipsoid. Cube centres come from a
 * hash of the cube number, so the cloud can be rebuilt identically and a single centre can be
 * checked alone. The static builders are tested on plain arrays, then Init's texture stage with
 * and without a texture, and finally the drawn cloud.
 */
#include "FX/CKFxDebris.h"

#include "Engine/CKD3DTexture.h"
#include "Engine/CKD3DWindow.h"

#include "FxGeometryFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

float Length(float x, float y, float z) {
    return std::sqrt(x * x + y * y + z * z);
}

TEST(CKFxDebrisTest, CubesSitOnTheShellTurnedAsAWhole) {
    std::vector<sColoredVertexNormal> vertices(CKFxDebris::kVertexCount);
    CKFxDebris::BuildVertices(vertices.data(), {5.0f, 5.0f, 5.0f});
    for (int cube = 0; cube < CKFxDebris::kCubes; ++cube) {
        const sFloat3 c = CKFxDebris::CubeCentre(cube, {5.0f, 5.0f, 5.0f});
        ASSERT_NEAR(Length(c.x, c.y, c.z), 5.0f, 1e-5f) << cube;
        const sColoredVertexNormal* box = &vertices[24 * cube];
        // A corner appears in three faces, so the 24 vertices weigh all eight corners alike and
        // their mean is the cube's centre.
        float mean[3] = {0, 0, 0};
        for (int v = 0; v < 24; ++v) {
            mean[0] += box[v].x / 24;
            mean[1] += box[v].y / 24;
            mean[2] += box[v].z / 24;
            ASSERT_EQ(box[v].color, 0xFFFFFFFFu);
        }
        // A turn keeps the centre's distance: the turned cube stays on the sphere.
        ASSERT_NEAR(Length(mean[0], mean[1], mean[2]), 5.0f, 1e-4f) << cube;
        // Edge 0.2 along each of the box's own axes.
        ASSERT_NEAR(Length(box[1].x - box[0].x, box[1].y - box[0].y, box[1].z - box[0].z), 0.2f,
                    1e-5f);
        // Vertex 4 opens the second face, yet lies one edge away from vertex 0, as in the
        // BoxLayout vertex order.
        ASSERT_NEAR(Length(box[4].x - box[0].x, box[4].y - box[0].y, box[4].z - box[0].z), 0.2f,
                    1e-5f);
    }
}

TEST(CKFxDebrisTest, CubeCentreScalesTheUnitVectorPerAxis) {
    // The cube number is the hash seed. With unequal radii the centres lie on an ellipsoid; equal
    // ones give the sphere tested above.
    const sFloat3 u = hashUnitVector(7);
    const sFloat3 c = CKFxDebris::CubeCentre(7, {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(c.x, u.x);
    EXPECT_EQ(c.y, u.y * 2.0f);
    EXPECT_EQ(c.z, u.z * 3.0f);
}

TEST(CKFxDebrisTest, SameSeedsGiveTheSameCloud) {
    std::vector<sColoredVertexNormal> a(CKFxDebris::kVertexCount);
    std::vector<sColoredVertexNormal> b(CKFxDebris::kVertexCount);
    CKFxDebris::BuildVertices(a.data(), {5.0f, 5.0f, 5.0f});
    CKFxDebris::BuildVertices(b.data(), {5.0f, 5.0f, 5.0f});
    // A byte comparison of two builds in a row: nothing may carry over from one call to the next,
    // as a running random generator would.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])), 0);

    std::vector<std::uint16_t> indices(CKFxDebris::kIndexCount);
    CKFxDebris::BuildIndices(indices.data());
    // The second index of cube 999 is 24 * 999 + 3 = 23979, so the offset grows by 24 vertices a
    // cube and stays within 16 bits.
    EXPECT_EQ(indices[36 * 999 + 1], 24 * 999 + 3);
}

TEST(CKFxDebrisTest, EnvironmentMappedWithATexture) {
    CKD3DWindow window(nullptr);
    CKD3DTexture texture;
    CKFxDebris mapped;
    // The texture has to be there before Init, which picks the stage's operations and flags by
    // whether one is set. The plain cloud is the counterpart without one.
    mapped.m_texture = &texture;
    CKFxDebris plain;
    ASSERT_EQ(mapped.Init(&window), S_OK);
    ASSERT_EQ(plain.Init(&window), S_OK);
    const sTextureStage& m = mapped.m_renderStateBlock.m_stages[0];
    EXPECT_EQ(m.colorOp, 4);
    EXPECT_EQ(m.alphaOp, 3);
    EXPECT_EQ(m.texture, &texture);
    EXPECT_EQ(m.flags, 0x10u);
    const sTextureStage& p = plain.m_renderStateBlock.m_stages[0];
    EXPECT_EQ(p.colorOp, 3);
    EXPECT_EQ(p.texture, nullptr);
    EXPECT_EQ(p.flags, 0u);
    const CKRenderStateBlock& b = mapped.m_renderStateBlock;
    EXPECT_EQ(b.m_material.diffuse.r, 0.5882353f);
    EXPECT_EQ(b.m_fillMode, 3);
    EXPECT_EQ(b.m_lightingOn, 1);
    EXPECT_EQ(b.m_specular, 0.0f);
    EXPECT_EQ(b.m_alphaBlendingOn, 0);
}

TEST(CKFxDebrisTest, CloudDrawsWhereTheCameraLooks) {
    using namespace fx_geometry_test;
    auto window = FreshWindow();
    CKFxDebris debris;
    ASSERT_EQ(debris.Init(window.get()), S_OK);
    ASSERT_EQ(debris.generateGeometry({5, 5, 5}), S_OK);
    EXPECT_EQ(debris.m_indexBuffer->Segment(0).primitiveCount, 6000);
    // With radius 5 the shell reaches from about z = 11 to z = 21, wholly in front of the camera.
    debris.m_position = {0, 0, 16};
    debris.m_scale = {1, 1, 1};
    ASSERT_EQ(UpdateOnce(debris, *window), S_OK);
    const sCoverage c = Coverage(RenderFrame(*window, debris));
    EXPECT_GT(c.inside, 100);
    EXPECT_EQ(c.outside, 0);
}

} // namespace

/*
 * Exercises the particle cloud without and then with a headless device: how a seed yields its
 * points, how those points become camera-facing quads in the vertex and index buffers, what the
 * quads leave on screen, and which render states a set-up picks. The tests set the public fields
 * first, then call reserveParticles or initRendering, then generatePoints, and Update before they
 * read the buffers or render. Expected values are worked out beside the class, from the hash
 * function, hand-computed transforms or projected triangles, so a change to seeding, corner order
 * or blending shows up here.
 */
#include "FX/CKFxParticleCloud.h"
#include "FxRenderDevice.h"
#include "Generic/HashRandom.h"

#include <gtest/gtest.h>

TEST(CKFxParticleCloudTest, PointsFillTheCubeFromTheSeed) {
    CKFxParticleCloud cloud;
    cloud.m_seed = 2344;
    cloud.m_particleLimit = 8000;
    cloud.m_radius = 80.0f;
    ASSERT_EQ(cloud.reserveParticles(), S_OK);
    ASSERT_EQ(cloud.generatePoints(), S_OK);
    ASSERT_EQ(cloud.m_points.GetCount(), 8000);
    EXPECT_EQ(cloud.m_liveTotal, 8000u);
    // The first point hashes the seed itself, with no offset, and the signed result times the
    // radius gives a cube of -80 to 80 on each axis, not a sphere.
    const sFloat3 first = hashSignedVector(2344);
    EXPECT_EQ(cloud.m_points[0].x, 80.0f * first.x);
    EXPECT_EQ(cloud.m_points[0].y, 80.0f * first.y);
    EXPECT_EQ(cloud.m_points[0].z, 80.0f * first.z);
    for (int i = 0; i < 8000; ++i) {
        const Platform::Vector3& p = cloud.m_points[i];
        for (float c : {p.x, p.y, p.z}) {
            ASSERT_GE(c, -80.0f) << i;
            ASSERT_LE(c, 80.0f) << i;
        }
        // Neighbouring points share a value: the y of one is exactly the x of the next. Changing
        // how the hash input advances from point to point breaks this, and with it the look of
        // every seed. The last point has no successor, hence the bound.
        if (i + 1 < 8000) {
            ASSERT_EQ(p.y, cloud.m_points[i + 1].x) << i;
        }
    }
    // Nothing to draw before any point exists.
    CKFxParticleCloud empty;
    // A null device is enough here because the empty cloud has to return before it needs one.
    EXPECT_EQ(empty.Render(nullptr), CKFxParticleSystem::kNothingToDraw);
}

TEST(CKFxParticleCloudTest, QuadsFollowTheTransformAndStopAtTheLimit) {
    ASSERT_FX_DEVICE();
    FxRender::Frame frame(Platform::Matrix::Identity());
    CKFxParticleCloud cloud;
    cloud.m_seed = 12344;
    cloud.m_particleLimit = 50;
    cloud.m_radius = 80.0f;
    cloud.m_quadSize = 0.8f;
    ASSERT_EQ(cloud.initRendering(frame.window.get(), true), S_OK);
    ASSERT_EQ(cloud.generatePoints(), S_OK);
    // A second call appends another set, which the segments have no room to draw.
    ASSERT_EQ(cloud.generatePoints(), S_OK);
    ASSERT_EQ(cloud.m_points.GetCount(), 100);
    // The transform has to be in place before Update, which writes the quads already moved into
    // world space.
    cloud.m_position = {0.0f, 0.0f, 10.0f};
    cloud.m_rotation = {0.0f, 1.5707964f, 0.0f};
    cloud.m_scale = {1.0f, 2.0f, 1.0f};
    ASSERT_EQ(cloud.Update(frame.window.get(), 0, nullptr, nullptr, 0, 16, 0), S_OK);
    // Of the 100 points only the limit of 50 is drawn: 50 * 4 = 200 vertices, 50 * 6 = 300 indices
    // and 50 * 2 = 100 triangles.
    EXPECT_EQ(cloud.m_vertexBuffer->Segment(0).vertexCount, 200);
    EXPECT_EQ(cloud.m_vertexBuffer->Segment(0).usedValue, 100);
    EXPECT_EQ(cloud.m_indexBuffer->Segment(0).indexCount, 300);
    EXPECT_EQ(cloud.m_indexBuffer->Segment(0).primitiveCount, 100);

    const auto* v =
        reinterpret_cast<const CKFxParticleSystem::sParticle_t*>(cloud.m_vertexBuffer->m_data);
    // The first two points and the last that fits: point 49 owns vertices 196 to 199, the end of
    // the 200.
    for (int i : {0, 1, 49}) {
        const Platform::Vector3 w =
            Platform::Vec3TransformCoord(cloud.m_points[i], cloud.m_worldMatrix);
        // Half of the quad size 0.8 on either side, added after the world transform. The y scale
        // of 2 therefore spreads the centres but leaves the quads square, and with an identity
        // view the offsets lie along x and y.
        const float dx[4] = {-0.4f, 0.4f, -0.4f, 0.4f}, dy[4] = {-0.4f, -0.4f, 0.4f, 0.4f};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(v[4 * i + k].x, w.x + dx[k], 1e-4f) << i;
            EXPECT_NEAR(v[4 * i + k].y, w.y + dy[k], 1e-4f) << i;
            EXPECT_NEAR(v[4 * i + k].z, w.z, 1e-4f) << i;
            EXPECT_EQ(v[4 * i + k].color, 0xFFFFFFFFu);
        }
    }
    // The transform: point (x, y, z) turned a quarter about y, y doubled, moved 10 deep.
    const Platform::Vector3& p = cloud.m_points[0];
    // Vertex 0 is the corner at (-0.4, -0.4), so adding 0.4 gives back the centre. These three
    // lines don't use m_worldMatrix, so they catch a wrong matrix that the loop above, which
    // shares it, would accept. The quarter turn takes x to -z and z to x.
    EXPECT_NEAR(v[0].x + 0.4f, -p.z, 1e-3f);
    EXPECT_NEAR(v[0].y + 0.4f, 2.0f * p.y, 1e-3f);
    EXPECT_NEAR(v[0].z, p.x + 10.0f, 1e-3f);
}

TEST(CKFxParticleCloudTest, OneFrameOfDots) {
    ASSERT_FX_DEVICE();
    FxRender::Frame frame(Platform::Matrix::Identity());
    CKD3DTexture dot;
    ASSERT_EQ(
        dot.LoadTextureFromFile(frame.window.get(), FxRender::Media("images/dot.tga").c_str()),
        S_OK);
    CKFxParticleCloud cloud;
    cloud.m_texture = &dot;
    cloud.m_seed = 2344;
    cloud.m_particleLimit = 40;
    cloud.m_radius = 4.0f;
    cloud.m_quadSize = 0.8f;
    ASSERT_EQ(cloud.initRendering(frame.window.get(), true), S_OK);
    ASSERT_EQ(cloud.generatePoints(), S_OK);
    // With an identity view the camera sits at the origin, so a cube of radius 4 moved 10 deep
    // spans z from 6 to 14, all in front of it.
    cloud.m_position = {0.0f, 0.0f, 10.0f};
    cloud.m_scale = {1.0f, 1.0f, 1.0f};
    ASSERT_EQ(cloud.Update(frame.window.get(), 0, nullptr, nullptr, 0, 16, 0), S_OK);
    frame.Begin(0xFF000000);
    ASSERT_EQ(cloud.Render(frame.window.get()), S_OK);
    const Platform::Image image = frame.End();

    // What the sprites cover, as their buffers draw them (a quad, or the outline around the
    // dot where its texture leaves a blank border).
    const auto* v =
        reinterpret_cast<const CKFxParticleSystem::sParticle_t*>(cloud.m_vertexBuffer->m_data);
    const auto* indices = reinterpret_cast<const std::uint32_t*>(cloud.m_indexBuffer->m_data);
    // The triangle count comes from the segment, not from 40 * 2, since an outlined sprite can
    // need a different number than a quad.
    const std::vector<FxRender::ScreenTriangle> quads =
        FxRender::IndexedTriangles(v, indices, cloud.m_indexBuffer->Segment(0).primitiveCount,
                                   [&](const Platform::Vector3& p) { return frame.Project(p); });
    for (int i = 0; i < 40; ++i) {
        // A white dot, nearly opaque at its centre (a few pixels across, filtered).
        const Platform::Vector3 centre =
            frame.Project(Platform::Vec3TransformCoord(cloud.m_points[i], cloud.m_worldMatrix));
        // Rounds to the nearest pixel. The centre must be on screen, as a negative coordinate
        // would turn into a huge unsigned one.
        const std::uint32_t pixel = image.GetPixel(std::uint32_t(std::lround(centre.x)),
                                                   std::uint32_t(std::lround(centre.y)));
        EXPECT_GT(FxRender::Luminance(pixel), 128.0f) << "dot " << i;
    }
    const FxRender::Coverage coverage = FxRender::Cover(quads);
    // Guards the loop below from passing on an empty or tiny set of uncovered pixels.
    ASSERT_GT(coverage.exterior.size(), 10000u);
    for (const auto& [x, y] : coverage.exterior) {
        // The mask drops the alpha byte, so just the colour has to remain the black of the clear.
        ASSERT_EQ(image.GetPixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
    }
}

TEST(CKFxParticleCloudTest, RenderStatesOfSystemsAndClouds) {
    ASSERT_FX_DEVICE();
    FxRender::Frame frame(Platform::Matrix::Identity());
    CKD3DTexture texture;
    ASSERT_EQ(texture.LoadTextureFromFile(frame.window.get(),
                                          FxRender::Media("images/circle.tga").c_str()),
              S_OK);
    struct Case {
        bool cloud, textured, alphaBlend;
        std::int32_t source, destination, colorOp, alphaOp;
    };
    // The blend pair follows alphaBlend alone: 5 and 6 with it, 2 and 2 without. A cloud differs
    // from a plain system in one case, textured with alpha blending, where its colorOp is 4
    // instead of 5. Without a texture the additive colorOp drops from 4 to 3.
    const Case cases[] = {
        {false, true, false, 2, 2, 4, 3},  {false, true, true, 5, 6, 5, 2},
        {false, false, false, 2, 2, 3, 3}, {true, true, true, 5, 6, 4, 2},
        {true, true, false, 2, 2, 4, 3},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CKFxParticleSystem> system = c.cloud
                                                         ? std::make_unique<CKFxParticleCloud>()
                                                         : std::make_unique<CKFxParticleSystem>();
        // Set before initRendering, because the stage operations it chooses depend on whether a
        // texture is present.
        system->m_texture = c.textured ? &texture : nullptr;
        ASSERT_EQ(system->initRendering(frame.window.get(), c.alphaBlend), S_OK);
        const CKRenderStateBlock& block = system->m_renderStateBlock;
        SCOPED_TRACE(testing::Message() << c.cloud << c.textured << c.alphaBlend);
        EXPECT_EQ(block.m_alphaBlendingOn, 1);
        EXPECT_EQ(block.m_sourceBlend, c.source);
        EXPECT_EQ(block.m_destinationBlend, c.destination);
        EXPECT_EQ(block.m_stages[0].colorOp, c.colorOp);
        EXPECT_EQ(block.m_stages[0].alphaOp, c.alphaOp);
        EXPECT_EQ(block.m_cullMode, 2);
        EXPECT_EQ(block.m_depthTest, 1);
        EXPECT_EQ(block.m_depthWrite, 0);
        EXPECT_EQ(block.m_lightingOn, 0);
        EXPECT_FLOAT_EQ(block.m_material.diffuse.r, 0.76f);
    }
    // Init is the additive set-up.
    CKFxParticleCloud cloud;
    cloud.m_texture = &texture;
    ASSERT_EQ(cloud.Init(frame.window.get()), S_OK);
    // A source blend of 2 matches the rows above that pass false for alphaBlend.
    EXPECT_EQ(cloud.m_renderStateBlock.m_sourceBlend, 2);
}

/*
 * Measures sprite outlines from real textures and checks them twice: as polygons in texture space,
 * then through the pixels they produce. The first test asks one measured object for a large and a
 * very small sprite size and probes the returned corners with Inside. The second runs two particle
 * systems with equal settings on one shared frame, one of them stripped of its outlines, and
 * compares the triangle counts and the images.
 */
#include "FX/CKSpriteOutlines.h"

#include "Engine/CKD3DTexture.h"
#include "FX/CKFxParticleSystem.h"
#include "FX/CKParticleEmitterComplex.h"
#include "Platform/GL/Texture.h"
#include "tests/FX/FxRenderDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Tests the point against each edge by the sign of a cross product, so the outline must be convex
// and wound one way. With corners (0,0), (1,0), (1,1), (0,1), the first edge gives 0.5 for the
// middle; the reverse order gives -0.5 and rejects it. A point on an edge gives 0 and counts as
// inside.
bool Inside(const sSpriteOutline& outline, float u, float v) {
    for (std::uint32_t k = 0; k < outline.corners; ++k) {
        const std::uint32_t next = (k + 1) % outline.corners;
        const float edge = (outline.u[next] - outline.u[k]) * (v - outline.v[k]) -
                           (outline.v[next] - outline.v[k]) * (u - outline.u[k]);
        if (edge < 0.0f) {
            return false;
        }
    }
    // With no corners the loop never runs, so this is what rejects an empty outline.
    return outline.corners >= 3;
}

// The sprite textures of the production: each leaves a blank border, the outline of its first
// level keeps what the filter reads from it (the middle and a point just inside the last texel
// that is not blank) and drops the square's corners; a sprite a few pixels across reads levels
// that reach the edges, and is drawn whole.
TEST(CKSpriteOutlinesTest, OutlinesHoldWhatTheFilterReadsAtEachSize) {
    // Must come before the Frame, whose constructor leaves window null when there is no device.
    ASSERT_FX_DEVICE();
    FxRender::Frame frame(Platform::Matrix::Identity());
    struct sCase {
        const char* file;
        CKSpriteOutlines::eBlank blank;
    };
    for (const sCase& c : {sCase{"images/Poof_alpha.tga", CKSpriteOutlines::eBlank::BLACK},
                           sCase{"images/dot.tga", CKSpriteOutlines::eBlank::TRANSPARENT},
                           sCase{"images/circle.tga", CKSpriteOutlines::eBlank::TRANSPARENT}}) {
        SCOPED_TRACE(c.file);
        CKD3DTexture texture;
        ASSERT_EQ(texture.LoadTextureFromFile(frame.window.get(), FxRender::Media(c.file).c_str()),
                  S_OK);
        CKSpriteOutlines outlines;
        ASSERT_TRUE(outlines.Measure(*texture.m_texture, c.blank));
        // Four times the texture's own size, so the sprite is magnified and the outline comes from
        // the most detailed level.
        const sSpriteOutline& near = outlines.ForSize(4.0f * outlines.Texels());
        EXPECT_GE(near.corners, 4u);
        EXPECT_TRUE(Inside(near, 0.5f, 0.5f));
        // The two checks together visit all four corners of the square.
        for (float corner : {0.0f, 1.0f}) {
            EXPECT_FALSE(Inside(near, corner, corner));
            EXPECT_FALSE(Inside(near, corner, 1.0f - corner));
        }
        const sSpriteOutline& far = outlines.ForSize(2.0f);
        EXPECT_EQ(far.corners, 4u);
        EXPECT_TRUE(Inside(far, 0.001f, 0.001f));
        EXPECT_TRUE(Inside(far, 0.999f, 0.999f));
    }
}

// Sprites near and far, drawn as outlines and as whole quads: the same picture.
class WholeQuads : public CKFxParticleSystem {
public:
    void DropOutlines() { m_outlines.Clear(); }
};

TEST(CKSpriteOutlinesTest, OutlinedSpritesDrawWhatWholeQuadsDraw) {
    ASSERT_FX_DEVICE();
    const Platform::Matrix view =
        Platform::MatrixLookAtLH({0.0f, 0.0f, -6.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    FxRender::Frame frame(view);
    CKD3DTexture puff;
    ASSERT_EQ(puff.LoadTextureFromFile(frame.window.get(),
                                       FxRender::Media("images/Poof_alpha.tga").c_str()),
              S_OK);
    // The systems below hold pointers to these and to the texture, so both are declared first and
    // destroyed last.
    CKParticleEmitterComplex emitters[2];
    CKFxParticleSystem outlined;
    WholeQuads whole;
    CKFxParticleSystem* systems[2] = {&outlined, &whole};
    Platform::Image images[2];
    for (int s = 0; s < 2; ++s) {
        CKFxParticleSystem& system = *systems[s];
        system.m_particleLimit = 12;
        system.m_pullOn = 0;
        // The same seed for both systems, since their pictures are compared pixel by pixel.
        system.m_seed = 7;
        system.m_texture = &puff;
        ASSERT_EQ(system.Init(frame.window.get()), S_OK);
        CKParticleEmitterComplex& emitter = emitters[s];
        // Matches the eight and four points appended below, and the particle limit.
        emitter.m_burstSize = 12;
        emitter.m_lifetime = 10.0f;
        emitter.m_size = 2.0f;
        emitter.m_color = {0.4f, 0.7f, 1.0f, 1.0f};
        // From a sprite larger than its texture to one of a few pixels.
        for (float z : {-3.5f, -2.0f, 0.0f, 4.0f, 12.0f, 30.0f, 60.0f, 120.0f}) {
            // x shifts with depth, so the sprites spread out instead of lining up behind one
            // another.
            emitter.m_points.Append({0.08f * z - 1.0f, 0.3f * std::sin(z), z});
        }
        for (float z : {-3.0f, 1.0f, 8.0f, 200.0f}) {
            emitter.m_points.Append({1.0f, -0.5f, z});
        }
        ASSERT_EQ(system.addEmitter(&emitter), S_OK);
        // Dropped after the setup calls and before Update, so neither Update nor Render finds an
        // outline from setup.
        if (s == 1) {
            whole.DropOutlines();
        }
        ASSERT_EQ(system.Update(frame.window.get(), 0, nullptr, nullptr, 0, 100.0f, 0), S_OK);
        ASSERT_EQ(system.m_liveTotal, 12u);
        frame.Begin(0xFF000000);
        ASSERT_EQ(system.Render(frame.window.get()), S_OK);
        images[s] = frame.End();
    }
    // A polygon of n corners splits into n - 2 triangles: six cover eight corners, two cover a
    // quad.
    EXPECT_EQ(outlined.m_indexBuffer->Segment(0).primitiveCount, 12 * 6);
    EXPECT_EQ(whole.m_indexBuffer->Segment(0).primitiveCount, 12 * 2);
    int lit = 0;
    int differing = 0;
    for (std::uint32_t y = 0; y < images[0].GetHeight(); ++y) {
        for (std::uint32_t x = 0; x < images[0].GetWidth(); ++x) {
            // Counted in the whole-quad picture with alpha masked off, so two blank images cannot
            // pass as equal.
            lit += (images[1].GetPixel(x, y) & 0xFFFFFF) != 0;
            const FxRender::Rgb a = FxRender::Split(images[0].GetPixel(x, y));
            const FxRender::Rgb b = FxRender::Split(images[1].GetPixel(x, y));
            // One step per channel is allowed for rounding: 120 against 121 passes, 120 against
            // 122 counts.
            differing +=
                std::abs(a.r - b.r) > 1 || std::abs(a.g - b.g) > 1 || std::abs(a.b - b.b) > 1;
        }
    }
    EXPECT_GT(lit, 2000);
    EXPECT_EQ(differing, 0);
}

} // namespace

#include "FX/CKFxOverlay.h"

#include "tests/FX/OverlayFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using namespace overlay_test;

constexpr std::uint32_t kBackground = 0xFF3C78B4u; // 60, 120, 180

// A 64 x 64 image in four quadrants of different colours and alphas, so that both the image's
// orientation and its own alpha show in the result.
constexpr std::uint32_t kQuadrants[4] = {
    0xFFFF0000u, // top left: opaque red
    0x8000FF00u, // top right: half-transparent green
    0x40FFFFFFu, // bottom left: mostly transparent white
    0xC00000FFu, // bottom right: blue
};

std::vector<std::uint32_t> QuadrantImage() {
    std::vector<std::uint32_t> pixels(64 * 64);
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            // The lower half adds 2 and the right half adds 1, in the order of kQuadrants: x = 40,
            // y = 10 gives entry 1, the green one.
            pixels[y * 64 + x] = kQuadrants[(y >= 32 ? 2 : 0) + (x >= 32 ? 1 : 0)];
        }
    }
    return pixels;
}

// Averages the four colours channel by channel, alpha included. Adding 2 before dividing by 4
// rounds to the nearest value: the alphas 255 + 128 + 64 + 192 = 639 give 641 / 4 = 160, and each
// colour channel gives 512 / 4 = 128.
std::uint32_t CornerMix() {
    std::uint32_t mix = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int sum = 0;
        for (std::uint32_t q : kQuadrants) {
            sum += Channel(q, shift);
        }
        mix |= static_cast<std::uint32_t>((sum + 2) / 4) << shift;
    }
    return mix;
}

// Source-alpha blending of a texel faded by the overlay's alpha, from first principles.
std::uint32_t Expected(std::uint32_t texel, int overlayAlpha, std::uint32_t background) {
    const float a =
        static_cast<float>(Channel(texel, 24)) / 255.0f * static_cast<float>(overlayAlpha) / 255.0f;
    auto blend = [&](int shift) {
        return static_cast<float>(Channel(texel, shift)) * a +
               static_cast<float>(Channel(background, shift)) * (1.0f - a);
    };
    return Rgb(blend(16), blend(8), blend(0));
}

TEST(CKFxOverlayTest, InitBuildsTheQuadAndTheStaticBuffersOnce) {
    Frame frame;
    CKFxOverlay overlay;
    EXPECT_EQ(overlay.m_alpha, 0);
    ASSERT_EQ(overlay.Init(frame.window.get()), S_OK);
    EXPECT_EQ(overlay.m_alpha, 255);
    ASSERT_TRUE(overlay.m_vertexBuffer && overlay.m_indexBuffer);
    EXPECT_TRUE(overlay.m_vertexBuffer->m_static);
    EXPECT_TRUE(overlay.m_indexBuffer->m_static);
    ASSERT_EQ(overlay.m_vertexBuffer->FindSegment("Main"), 0);
    const sVertexSegment& vertices = overlay.m_vertexBuffer->Segment(0);
    EXPECT_EQ(vertices.vertexCount, 4);
    EXPECT_EQ(vertices.usedValue, 2);
    const sIndexSegment& indices = overlay.m_indexBuffer->Segment(0);
    EXPECT_EQ(indices.indexCount, 6);
    EXPECT_EQ(indices.primitiveCount, 2);
    EXPECT_EQ(indices.primitiveType, Platform::PrimitiveType::TriangleList);

    const auto* quad =
        reinterpret_cast<const sPreTransformedTexturedVertex*>(overlay.m_vertexBuffer->m_data);
    // Each row is x, y, u, v, going clockwise from the top left corner. Positions are in pixels of
    // the 1024 x 768 window, so the quad follows the window size.
    const float expected[4][4] = {{0, 0, 0, 0}, {1024, 0, 1, 0}, {1024, 768, 1, 1}, {0, 768, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quad[i].x, expected[i][0]);
        EXPECT_EQ(quad[i].y, expected[i][1]);
        EXPECT_EQ(quad[i].z, 0.5f);
        EXPECT_EQ(quad[i].rhw, 1.0f);
        EXPECT_EQ(quad[i].u, expected[i][2]);
        EXPECT_EQ(quad[i].v, expected[i][3]);
    }
    const auto* index = reinterpret_cast<const std::uint16_t*>(overlay.m_indexBuffer->m_data);
    // Both triangles share the diagonal from 0 to 2 and run clockwise on the screen. The cull mode
    // expected below drops counter-clockwise ones, so swapping two indices would make half of the
    // quad vanish.
    const std::uint16_t expectedIndices[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(index[i], expectedIndices[i]);
    }

    // A second Init keeps the buffers, records the block anew and sets the alpha back.
    auto* vertexBuffer = overlay.m_vertexBuffer.get();
    auto* indexBuffer = overlay.m_indexBuffer.get();
    // Any value other than 255 would do here; it shows that the second Init really writes the
    // alpha.
    overlay.m_alpha = 17;
    ASSERT_EQ(overlay.Init(frame.window.get()), S_OK);
    EXPECT_EQ(overlay.m_vertexBuffer.get(), vertexBuffer);
    EXPECT_EQ(overlay.m_indexBuffer.get(), indexBuffer);
    // A second Init that appended to the kept buffer instead of refilling it would give 8
    // vertices.
    EXPECT_EQ(overlay.m_vertexBuffer->Segment(0).vertexCount, 4);
    EXPECT_EQ(overlay.m_alpha, 255);
    EXPECT_TRUE(overlay.m_renderStateBlock.m_stateBlock);
    EXPECT_EQ(overlay.m_renderStateBlock.m_cullMode, Platform::Cull::CounterClockwise);
    EXPECT_EQ(overlay.m_renderStateBlock.m_depthTest, 0);
    EXPECT_EQ(overlay.m_renderStateBlock.m_alphaBlendingOn, 1);
}

TEST(CKFxOverlayTest, FadesTheImageOverTheSceneByItsAlpha) {
    Frame frame;
    std::unique_ptr<CKD3DTexture> texture = MakeTexture(frame.Device(), 64, 64, QuadrantImage());
    CKFxOverlay overlay;
    // The overlay gets a plain pointer. The texture is declared before it and so is destroyed
    // after it.
    overlay.m_texture = texture.get();
    ASSERT_EQ(overlay.Init(frame.window.get()), S_OK);

    // Quadrant centres, well away from the filtered edges between quadrants.
    const std::uint32_t points[4][2] = {{256, 192}, {768, 192}, {256, 576}, {768, 576}};
    for (int alpha : {255, 128, 0}) {
        SCOPED_TRACE(alpha);
        // Written after Init, which would put it back to 255.
        overlay.m_alpha = alpha;
        frame.Begin(kBackground);
        EXPECT_EQ(overlay.Render(frame.window.get()), S_OK);
        const Platform::Image image = frame.End();
        for (int q = 0; q < 4; ++q) {
            SCOPED_TRACE(q);
            const std::uint32_t pixel = image.GetPixel(points[q][0], points[q][1]);
            // The distance of 2 leaves room for rounding in the device's 8-bit blending, which
            // need not match the float arithmetic of Expected.
            EXPECT_LE(ColorDistance(pixel, Expected(kQuadrants[q], alpha, kBackground)), 2)
                << std::hex << pixel;
        }
        // Pixel centres lie at integer coordinates and the quad has no half-pixel offset, so the
        // corner pixel samples u = v = 0: with wrapping and linear filtering, the even mix of
        // the four quadrants' corner texels.
        EXPECT_LE(ColorDistance(image.GetPixel(0, 0), Expected(CornerMix(), alpha, kBackground)), 3)
            << std::hex << image.GetPixel(0, 0);
        // Shows that the quad reaches the last pixel of the window. At alpha 0 that pixel is plain
        // background, so the check could not hold there.
        if (alpha == 255) {
            EXPECT_NE(image.GetPixel(1023, 767), kBackground);
        }
        // The overlay must land in the frame's own image and leave the back buffer as it was.
        EXPECT_EQ(frame.ReadBackBuffer().GetPixel(512, 384), kBackBufferColor);
    }
}

TEST(CKFxOverlayTest, WithoutATextureDrawsOpaqueWhiteWhateverItsAlpha) {
    Frame frame;
    CKFxOverlay overlay;
    ASSERT_EQ(overlay.Init(frame.window.get()), S_OK);
    for (int alpha : {255, 128, 0}) {
        SCOPED_TRACE(alpha);
        overlay.m_alpha = alpha;
        frame.Begin(kBackground);
        EXPECT_EQ(overlay.Render(frame.window.get()), S_OK);
        const Platform::Image image = frame.End();
        // Setting the alpha byte on both sides of the comparison limits it to the colour.
        EXPECT_EQ(image.GetPixel(512, 384) | 0xFF000000u, 0xFFFFFFFFu);
        EXPECT_EQ(image.GetPixel(0, 767) | 0xFF000000u, 0xFFFFFFFFu);
    }
}

TEST(CKFxOverlayTest, AnImageThatFailedToLoadShowsNothing) {
    Frame frame;
    CKD3DTexture missing;
    EXPECT_LT(missing.LoadTextureFromFile(frame.window.get(), u"images\\no_such_image.png"), 0);
    ASSERT_EQ(missing.m_texture, nullptr);
    CKFxOverlay overlay;
    overlay.m_texture = &missing;
    ASSERT_EQ(overlay.Init(frame.window.get()), S_OK);
    for (int alpha : {255, 128}) {
        SCOPED_TRACE(alpha);
        overlay.m_alpha = alpha;
        frame.Begin(kBackground);
        EXPECT_EQ(overlay.Render(frame.window.get()), S_OK);
        const Platform::Image image = frame.End();
        const sBounds drawn = DrawnBounds(image, kBackground, 0);
        EXPECT_EQ(drawn.top, -1) << "drawn from row " << drawn.top << ", column " << drawn.left;
    }
}

// At full strength an image without any transparency is the picture itself, drawn with blending
// off; faded out entirely it leaves the scene as it was. Either way the blend stays on for what
// draws next, as the overlay's block sets it.
TEST(CKFxOverlayTest, AnOpaqueImageCoversTheSceneAndAFadedOutOneLeavesIt) {
    Frame frame;
    std::vector<std::uint32_t> pixels(64 * 64, 0xFF20C060u);
    for (std::uint32_t i = 0; i < 64 * 32; ++i) {
        pixels[i] = 0xFFD04010u;
    }
    std::unique_ptr<CKD3DTexture> texture = MakeTexture(frame.Device(), 64, 64, pixels);
    EXPECT_TRUE(texture->m_opaque);
    EXPECT_FALSE(MakeTexture(frame.Device(), 64, 64, QuadrantImage())->m_opaque);
    CKFxOverlay overlay;
    overlay.m_texture = texture.get();
    ASSERT_EQ(overlay.Init(frame.window.get()), S_OK);
    struct Case {
        int alpha;
        std::uint32_t top, bottom;
    };
    for (const Case& c : {Case{255, 0xFFD04010u, 0xFF20C060u}, Case{0, kBackground, kBackground},
                          Case{256, kBackground, kBackground}}) {
        SCOPED_TRACE(c.alpha);
        overlay.m_alpha = c.alpha;
        frame.Begin(kBackground);
        EXPECT_EQ(overlay.Render(frame.window.get()), S_OK);
        std::uint32_t blending = 0;
        frame.Device().GetRenderState(Platform::RenderState::AlphaBlendEnable, blending);
        EXPECT_EQ(blending, 1u);
        const Platform::Image image = frame.End();
        EXPECT_EQ(image.GetPixel(512, 100) | 0xFF000000u, c.top)
            << std::hex << image.GetPixel(512, 100);
        EXPECT_EQ(image.GetPixel(512, 700) | 0xFF000000u, c.bottom)
            << std::hex << image.GetPixel(512, 700);
        if (c.alpha != 255) {
            EXPECT_EQ(DrawnBounds(image, kBackground, 0).top, -1);
        }
    }
}

TEST(CKFxOverlayTest, DrawsAgainAfterADeviceReset) {
    Frame frame;
    std::unique_ptr<CKD3DTexture> texture = MakeTexture(frame.Device(), 64, 64, QuadrantImage());
    CKFxOverlay overlay;
    overlay.m_texture = texture.get();
    ASSERT_EQ(overlay.Init(frame.window.get()), S_OK);

    // After a loss the device objects must be gone, while the buffer wrappers stay: OnResetDevice
    // has to bring them back without another Init.
    EXPECT_EQ(overlay.OnLostDevice(), S_OK);
    EXPECT_FALSE(overlay.m_vertexBuffer->m_deviceBuffer);
    EXPECT_FALSE(overlay.m_indexBuffer->m_deviceBuffer);
    EXPECT_FALSE(overlay.m_renderStateBlock.m_stateBlock);
    Frame reset;
    EXPECT_EQ(overlay.OnResetDevice(reset.window.get()), S_OK);
    EXPECT_TRUE(overlay.m_renderStateBlock.m_stateBlock);

    reset.Begin(kBackground);
    EXPECT_EQ(overlay.Render(reset.window.get()), S_OK);
    const Platform::Image image = reset.End();
    // Opaque red comes through unmixed. The blue quadrant has a = 192 / 255, about 0.753, so its
    // blue is 255 x 0.753 + 180 x 0.247, about 236, and the background's red of 60 drops to about
    // 15.
    EXPECT_LE(ColorDistance(image.GetPixel(256, 192), Expected(kQuadrants[0], 255, kBackground)),
              2);
    EXPECT_LE(ColorDistance(image.GetPixel(768, 576), Expected(kQuadrants[3], 255, kBackground)),
              2);
}

// Each pixel shows the image as the quad has always sampled it, at the pixel's top left corner.
// An image twice the screen's size is read from its second mip level, here blocks of 2 x 2
// texels, which gives each pixel the even mix of the four texels around its corner: a block's
// own colour or a mix of two or four. The overlay keeps that sample in a screen-sized image of
// its own, made again for an image that replaces the one it showed, and let go when it is
// switched off.
TEST(CKFxOverlayTest, EveryFrameShowsTheImageAsSampledAtThePixelsCorners) {
    constexpr std::uint32_t kW = 1280;
    constexpr std::uint32_t kH = 720;
    Frame frame(kW, kH);
    constexpr std::uint32_t kBlocks[4] = {0x80FF0000u, 0x800000FFu, 0x8000FF00u, 0x80FFFFFFu};
    // The texel of the second level.
    const auto texel = [&](std::uint32_t x, std::uint32_t y) {
        return kBlocks[((x % kW) / 2 % 2) + 2 * ((y % kH) / 2 % 2)];
    };
    std::vector<std::uint32_t> blocks(4 * kW * kH);
    for (std::uint32_t y = 0; y < 2 * kH; ++y) {
        for (std::uint32_t x = 0; x < 2 * kW; ++x) {
            blocks[y * 2 * kW + x] = texel(x / 2, y / 2);
        }
    }
    // The mix around the corner of pixel (x, y), the image wrapping at its edges.
    const auto corner = [&](std::uint32_t x, std::uint32_t y) {
        std::uint32_t mix = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            int sum = 0;
            for (std::uint32_t dy = 0; dy < 2; ++dy) {
                for (std::uint32_t dx = 0; dx < 2; ++dx) {
                    sum += Channel(texel(x + kW - 1 + dx, y + kH - 1 + dy), shift);
                }
            }
            mix |= static_cast<std::uint32_t>((sum + 2) / 4) << shift;
        }
        return mix;
    };
    std::unique_ptr<CKD3DTexture> texture = MakeTexture(frame.Device(), 2 * kW, 2 * kH, blocks);
    std::unique_ptr<CKD3DTexture> green = MakeTexture(
        frame.Device(), 2 * kW, 2 * kH, std::vector<std::uint32_t>(4 * kW * kH, 0x8000FF00u));
    CKScreenImageBudget budget(1);
    CKFxOverlay overlay;
    overlay.m_texture = texture.get();
    overlay.m_screenImageBudget = &budget;
    ASSERT_EQ(overlay.Init(frame.window.get()), S_OK);
    // A whole row and a whole column, so that no pixel reads a texel beside its own.
    const auto expectCorners = [&](int alpha) {
        overlay.m_alpha = alpha;
        frame.Begin(kBackground);
        EXPECT_EQ(overlay.Render(frame.window.get()), S_OK);
        const Platform::Image image = frame.End();
        int wrong = 0;
        for (std::uint32_t i = 0; i < kW + kH; ++i) {
            const std::uint32_t x = i < kW ? i : 641;
            const std::uint32_t y = i < kW ? 361 : i - kW;
            const std::uint32_t want = Expected(corner(x, y), alpha, kBackground);
            if (ColorDistance(image.GetPixel(x, y), want) > 2 && ++wrong <= 3) {
                ADD_FAILURE() << x << ", " << y << ": " << std::hex << image.GetPixel(x, y)
                              << " instead of " << want;
            }
        }
        EXPECT_EQ(wrong, 0);
    };
    for (int alpha : {255, 100, 255}) {
        SCOPED_TRACE(alpha);
        expectCorners(alpha);
        ASSERT_TRUE(overlay.m_screenImage && overlay.m_screenImage->m_texture);
    }
    // An image put in the place of the one shown (as a reload does) shows from the next frame.
    std::shared_ptr<Platform::Texture> blocksImage = texture->m_texture;
    texture->m_texture = green->m_texture;
    frame.Begin(kBackground);
    EXPECT_EQ(overlay.Render(frame.window.get()), S_OK);
    EXPECT_LE(ColorDistance(frame.End().GetPixel(641, 361),
                            Expected(0x8000FF00u, overlay.m_alpha, kBackground)),
              2);
    EXPECT_EQ(budget.Held(), 1);
    overlay.OnSwitchedOff();
    ASSERT_TRUE(overlay.m_screenImage);
    EXPECT_FALSE(overlay.m_screenImage->m_texture);
    EXPECT_EQ(budget.Held(), 0);
    texture->m_texture = blocksImage;
    expectCorners(255);
}

// An opaque image at full strength covers the scene: its screen image is copied onto the target
// instead of drawn, and gives each pixel the same mix of the four texels around its corner that
// the blended draw at any lower strength fades in. What draws next finds the overlay's states
// and the scene targets, as after a draw.
TEST(CKFxOverlayTest, ACoveringOverlayShowsItsImageAsSampledAtThePixelsCorners) {
    constexpr std::uint32_t kW = 320;
    constexpr std::uint32_t kH = 180;
    Frame frame(kW, kH);
    constexpr std::uint32_t kBlocks[4] = {0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFFFFFFu};
    const auto texel = [&](std::uint32_t x, std::uint32_t y) {
        return kBlocks[((x % kW) / 2 % 2) + 2 * ((y % kH) / 2 % 2)];
    };
    std::vector<std::uint32_t> blocks(4 * kW * kH);
    for (std::uint32_t y = 0; y < 2 * kH; ++y) {
        for (std::uint32_t x = 0; x < 2 * kW; ++x) {
            blocks[y * 2 * kW + x] = texel(x / 2, y / 2);
        }
    }
    const auto corner = [&](std::uint32_t x, std::uint32_t y) {
        std::uint32_t mix = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            int sum = 0;
            for (std::uint32_t dy = 0; dy < 2; ++dy) {
                for (std::uint32_t dx = 0; dx < 2; ++dx) {
                    sum += Channel(texel(x + kW - 1 + dx, y + kH - 1 + dy), shift);
                }
            }
            mix |= static_cast<std::uint32_t>((sum + 2) / 4) << shift;
        }
        return mix;
    };
    std::unique_ptr<CKD3DTexture> texture = MakeTexture(frame.Device(), 2 * kW, 2 * kH, blocks);
    ASSERT_TRUE(texture->m_opaque);
    CKScreenImageBudget budget(1);
    CKFxOverlay overlay;
    overlay.m_texture = texture.get();
    overlay.m_screenImageBudget = &budget;
    ASSERT_EQ(overlay.Init(frame.window.get()), S_OK);
    for (int alpha : {255, 180, 255}) {
        SCOPED_TRACE(alpha);
        overlay.m_alpha = alpha;
        frame.Begin(kBackground);
        EXPECT_EQ(overlay.Render(frame.window.get()), S_OK);
        const Platform::Image image = frame.End();
        ASSERT_TRUE(overlay.m_screenImage && overlay.m_screenImage->m_texture);
        int wrong = 0;
        for (std::uint32_t y = 0; y < kH; ++y) {
            for (std::uint32_t x = 0; x < kW; ++x) {
                const std::uint32_t want = Expected(corner(x, y), alpha, kBackground);
                if (ColorDistance(image.GetPixel(x, y), want) > 2 && ++wrong <= 3) {
                    ADD_FAILURE() << x << ", " << y << ": " << std::hex << image.GetPixel(x, y)
                                  << " instead of " << want;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    // A half-transparent image laid over the covering one blends over its texels.
    std::unique_ptr<CKD3DTexture> grey =
        MakeTexture(frame.Device(), 64, 64, std::vector<std::uint32_t>(64 * 64, 0x80808080u));
    CKFxOverlay over;
    over.m_texture = grey.get();
    ASSERT_EQ(over.Init(frame.window.get()), S_OK);
    overlay.m_alpha = 255;
    frame.Begin(kBackground);
    EXPECT_EQ(overlay.Render(frame.window.get()), S_OK);
    EXPECT_EQ(over.Render(frame.window.get()), S_OK);
    const Platform::Image both = frame.End();
    for (const auto& [x, y] :
         {std::pair<std::uint32_t, std::uint32_t>{0, 0}, {161, 91}, {319, 179}}) {
        EXPECT_LE(ColorDistance(both.GetPixel(x, y), Expected(0x80808080u, 255, corner(x, y))), 2)
            << x << ", " << y;
    }
}

// Screen images are few at a time, counted by their owner: an overlay without one draws the same
// picture from its image, and takes the one an overlay switched off has let go of. Another
// owner's overlays count apart (two demos in one process do not take each other's), and an
// overlay given no budget always draws from its image. Both for an image larger than the screen
// (filtered between two levels) and a smaller one (magnified from its first level).
struct sImageSize {
    std::uint32_t width, height;
};
class CKFxOverlayScreenImageTest : public testing::TestWithParam<sImageSize> {};

TEST_P(CKFxOverlayScreenImageTest, AnOverlayWithoutAScreenImageDrawsTheSamePicture) {
    Frame frame(320, 180);
    const sImageSize size = GetParam();
    std::vector<std::uint32_t> pixels(size.width * size.height);
    for (std::uint32_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = 0x80000000u | ((i * 2654435761u) >> 8);
    }
    std::unique_ptr<CKD3DTexture> texture =
        MakeTexture(frame.Device(), size.width, size.height, pixels);
    CKScreenImageBudget shared(1);
    CKScreenImageBudget another(1);
    CKFxOverlay first;
    CKFxOverlay second;
    CKFxOverlay ofAnother;
    CKFxOverlay withoutBudget;
    const std::pair<CKFxOverlay*, CKScreenImageBudget*> overlays[] = {
        {&first, &shared}, {&second, &shared}, {&ofAnother, &another}, {&withoutBudget, nullptr}};
    for (const auto& [overlay, budget] : overlays) {
        overlay->m_texture = texture.get();
        overlay->m_screenImageBudget = budget;
        ASSERT_EQ(overlay->Init(frame.window.get()), S_OK);
    }
    const auto draw = [&](CKFxOverlay& overlay) {
        frame.Begin(kBackground);
        EXPECT_EQ(overlay.Render(frame.window.get()), S_OK);
        return frame.End();
    };
    const auto countDiffering = [](const Platform::Image& a, const Platform::Image& b) {
        int differing = 0;
        for (std::uint32_t y = 0; y < 180; ++y) {
            for (std::uint32_t x = 0; x < 320; ++x) {
                differing += ColorDistance(a.GetPixel(x, y), b.GetPixel(x, y)) > 1;
            }
        }
        return differing;
    };
    const Platform::Image byFirst = draw(first);
    ASSERT_TRUE(first.m_screenImage->m_texture);
    const Platform::Image bySecond = draw(second);
    EXPECT_FALSE(second.m_screenImage->m_texture);
    EXPECT_EQ(countDiffering(byFirst, bySecond), 0);
    draw(ofAnother);
    EXPECT_TRUE(ofAnother.m_screenImage->m_texture);
    const Platform::Image byNone = draw(withoutBudget);
    EXPECT_FALSE(withoutBudget.m_screenImage->m_texture);
    EXPECT_EQ(countDiffering(byFirst, byNone), 0);
    EXPECT_EQ(shared.Held(), 1);
    EXPECT_EQ(another.Held(), 1);
    first.OnSwitchedOff();
    EXPECT_EQ(shared.Held(), 0);
    draw(second);
    EXPECT_TRUE(second.m_screenImage->m_texture);
    EXPECT_EQ(shared.Held(), 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CKFxOverlayScreenImageTest,
                         testing::Values(sImageSize{640, 360}, sImageSize{200, 120}));

TEST(CKFxOverlayTest, RenderWithoutItsSegmentsDrawsNothing) {
    Frame frame;
    CKFxOverlay overlay;
    // Without Init there are no buffers to look a segment up in, so Render has to report failure
    // instead of reaching through empty pointers.
    EXPECT_EQ(overlay.Render(frame.window.get()), -1);
}

} // namespace

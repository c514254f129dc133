/*
 * Checks the post-processing chain from its creation to the pixels it leaves in the back buffer.
 * The window and device are shared between tests, so a test that uses a chain first creates a
 * fresh one through the window. A list is built by begin, add and end calls; a scene is then drawn
 * into the chain's targets, and FinishFrame runs the list, draws the composite and reads the
 * picture back. Tests that alter shared capabilities or chain members put them back or leave them
 * to the next creation.
 */
#include "Engine/PostProcessing/CKPostProcessing.h"
#include "Engine/CKEffectFile.h"
#include "Platform/Effects/Effect.h"
#include "Platform/GL/Texture.h"
#include "Platform/GL/VertexBuffer.h"
#include "tests/Engine/PostProcessing/ChainFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace KPostProcessing;

namespace {

// Indices into m_effects, given in the order in which the glow list runs them.
constexpr int kDownFilter = 6, kBlurH13 = 10, kBlurV13 = 11, kUpFilter = 15, kBlend = 0;
constexpr int kCombine4 = 4, kInverse = 12;

// The returned reference ends with the next CreatePostProcessing, which replaces the chain. EXPECT
// is used because gtest's ASSERT macros need a function that returns void.
CKPostProcessing& MakeChain() {
    CKD3DWindow& window = kvt_test::SharedWindow();
    EXPECT_EQ(window.CreatePostProcessing(), S_OK);
    return *window.m_postProcessing;
}

// The glow list, as the demo builds it; gives the list and the blend's instance.
std::pair<std::int32_t, std::int32_t> BuildGlowList(CKPostProcessing& chain) {
    const std::int32_t list = chain.BeginEffectList();
    EXPECT_GE(list, 0);
    std::int32_t blend = -1;
    for (int effect : {kDownFilter, kBlurH13, kBlurV13, kUpFilter, kBlend}) {
        // Overwritten on each turn, so it ends as the index of the last effect added: 4, the
        // blend.
        blend = chain.AddEffectToList(effect);
        EXPECT_GE(blend, 0);
    }
    EXPECT_EQ(chain.EndEffectList(), S_OK);
    return {list, blend};
}

float Quantize(float v) {
    v = std::min(std::max(v, 0.0f), 1.0f);
    return std::round(v * 255.0f) / 255.0f;
}

// The glow of a scene of one white square, worked out on the CPU the way the effect files define
// it: a 4 x 4 box down to a quarter, the 13-tap Gaussian (sigma 3) across and down, bilinear back
// up, added to the scene scaled by the amount. Each pass lands in an 8-bit target.
std::vector<float> ExpectedGlow(int left, int top, int right, int bottom, float amount) {
    const int w = kvt_test::kWidth, h = kvt_test::kHeight, qw = w / 4, qh = h / 4;
    // Right and bottom are exclusive, as in DrawSquares, so a square from 504 to 520 is 16 pixels
    // wide.
    auto scene = [&](int x, int y) {
        return x >= left && x < right && y >= top && y < bottom ? 1.0f : 0.0f;
    };
    std::vector<float> down(qw * qh), across(qw * qh), blurred(qw * qh), out(w * h);
    for (int y = 0; y < qh; ++y) {
        for (int x = 0; x < qw; ++x) {
            float sum = 0;
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i) {
                    sum += scene(4 * x + i, 4 * y + j);
                }
            }
            // The mean of 16 pixels. A square over [504, 520) x [376, 392) fills quarter texels
            // 126..129 by 94..97 completely, so they become 1 and their neighbours stay 0.
            down[y * qw + x] = Quantize(sum / 16);
        }
    }
    std::vector<float> weights;
    float total = 0;
    for (int i = -6; i <= 6; ++i) {
        // The divisor is 2 * 3 * 3 for sigma 3: the weight is 1 at the centre, about 0.61 at
        // distance 3 and 0.14 at distance 6. Dividing by the total later makes the weights sum to
        // 1, so an evenly lit area keeps its brightness.
        weights.push_back(std::exp(-i * i / 18.0f));
        total += weights.back();
    }
    // Texels outside the quarter image count as black here, so the blur darkens towards the
    // borders instead of repeating the edge.
    auto at = [&](const std::vector<float>& v, int x, int y) {
        return x >= 0 && x < qw && y >= 0 && y < qh ? v[y * qw + x] : 0.0f;
    };
    for (int y = 0; y < qh; ++y) {
        for (int x = 0; x < qw; ++x) {
            float a = 0;
            for (int i = -6; i <= 6; ++i) {
                // The offset by 6 maps taps -6..6 to weights 0..12.
                a += at(down, x + i, y) * weights[i + 6] / total;
            }
            across[y * qw + x] = Quantize(a);
        }
    }
    // Reads the rounded result of the pass across, not the exact sums, so that rounding builds up
    // as it does between real 8-bit targets.
    for (int y = 0; y < qh; ++y) {
        for (int x = 0; x < qw; ++x) {
            float a = 0;
            for (int i = -6; i <= 6; ++i) {
                a += at(across, x, y + i) * weights[i + 6] / total;
            }
            blurred[y * qw + x] = Quantize(a);
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Full-size pixel centres fall between quarter texels: bilinear weights.
            const float px = (x + 0.5f) / 4 - 0.5f, py = (y + 0.5f) / 4 - 0.5f;
            // floor and not a plain cast, which rounds towards zero. Pixel 510 gives 127.125:
            // texel 127 with weight 0.125 for its right neighbour. Pixel 0 gives -0.375, which
            // must become texel -1 with fraction 0.625; a cast would give texel 0 and a negative
            // weight.
            const int x0 = static_cast<int>(std::floor(px)), y0 = static_cast<int>(std::floor(py));
            const float fx = px - x0, fy = py - y0;
            // Unlike the blur's lookup, this one clamps, so texel -1 reads column 0 and the
            // picture's border keeps its glow.
            auto c = [&](int xx, int yy) {
                return at(blurred, std::min(std::max(xx, 0), qw - 1),
                          std::min(std::max(yy, 0), qh - 1));
            };
            const float up = Quantize((c(x0, y0) * (1 - fx) + c(x0 + 1, y0) * fx) * (1 - fy) +
                                      (c(x0, y0 + 1) * (1 - fx) + c(x0 + 1, y0 + 1) * fx) * fy);
            // Quantize caps the sum at 1, so white scene pixels stay white however strong the glow
            // is.
            out[y * w + x] = Quantize(scene(x, y) + up * amount);
        }
    }
    return out;
}

} // namespace

TEST(CKPostProcessingTest, CreatePostProcessingLoadsEveryEffectAndTheLayout) {
    CKD3DWindow& window = kvt_test::SharedWindow();
    ASSERT_EQ(window.CreatePostProcessing(), S_OK);
    ASSERT_NE(window.m_postProcessing, nullptr);
    // With three targets at once the three scene slots fit into a single pass, which the next two
    // checks rely on.
    EXPECT_GE(window.m_caps.numSimultaneousRTs, 3u);
    EXPECT_EQ(window.m_renderPasses, 1);
    EXPECT_EQ(window.m_targetsPerPass, 3);
    CKPostProcessing& chain = *window.m_postProcessing;
    ASSERT_NE(chain.m_effectFile, nullptr);
    EXPECT_NE(chain.m_effectFile->m_effect, nullptr);
    EXPECT_NE(chain.m_technique, nullptr);
    for (int i = 0; i < kEffectCount; ++i) {
        EXPECT_TRUE(chain.m_effects[i].m_loaded) << i;
    }
    EXPECT_EQ(chain.m_textureFormat, 21u);
    // Normals and positions get their targets once an effect of a list reads them.
    EXPECT_NE(chain.m_renderTargetTable[0].textureSurfaces[0], nullptr);
    for (int i : {1, 2}) {
        EXPECT_EQ(chain.m_sceneTextures[i], nullptr) << i;
        EXPECT_EQ(chain.m_renderTargetTable[0].renderSurfaces[i], nullptr) << i;
    }
    // Adding an effect that reads the other two slots is what brings their targets into being; the
    // table is checked again once the list has ended.
    ASSERT_GE(chain.BeginEffectList(), 0);
    ASSERT_GE(chain.AddEffectToList(kCombine4), 0);
    ASSERT_EQ(chain.EndEffectList(), S_OK);
    for (int i = 0; i < kSlotCount; ++i) {
        EXPECT_EQ(chain.m_renderTargetTable[0].renderSurfaces[i], chain.m_sceneSurfaces[i]);
        EXPECT_NE(chain.m_renderTargetTable[0].textureSurfaces[i], nullptr);
        // One pass covers the three slots, so the second pass's row stays empty.
        EXPECT_EQ(chain.m_renderTargetTable[1].textureSurfaces[i], nullptr);
    }
    // A second call replaces the chain.
    EXPECT_EQ(window.CreatePostProcessing(), S_OK);
}

TEST(CKPostProcessingTest, TwoTargetsGiveTwoPassesOfTwo) {
    CKD3DWindow& window = kvt_test::SharedWindow();
    // The window outlives this test, so its capabilities are kept to be restored at the end.
    const Platform::Caps saved = window.m_caps;
    // Device targets, expected passes, expected targets per pass. Two targets split three slots
    // into 2 + 1, one target needs three passes, and four are still capped at the three slots
    // there are.
    for (auto [targets, passes, perPass] : {std::tuple{2u, 2, 2}, {1u, 3, 1}, {4u, 1, 3}}) {
        // Must be set before the chain is created, since the split into passes is worked out then.
        window.m_caps.numSimultaneousRTs = targets;
        ASSERT_EQ(window.CreatePostProcessing(), S_OK);
        EXPECT_EQ(window.m_renderPasses, passes);
        EXPECT_EQ(window.m_targetsPerPass, perPass);
        CKPostProcessing& chain = *window.m_postProcessing;
        ASSERT_GE(chain.BeginEffectList(), 0);
        ASSERT_GE(chain.AddEffectToList(kCombine4), 0);
        ASSERT_EQ(chain.EndEffectList(), S_OK);
        const auto& table = chain.m_renderTargetTable;
        if (passes == 2) {
            EXPECT_NE(table[0].textureSurfaces[1], nullptr);
            EXPECT_EQ(table[0].textureSurfaces[2], nullptr);
            // The second pass starts again at target 0, which now holds the last slot.
            EXPECT_EQ(table[1].renderSurfaces[0], window.m_postProcessing->m_sceneSurfaces[2]);
        }
        if (passes == 3) {
            EXPECT_EQ(table[2].renderSurfaces[0], window.m_postProcessing->m_sceneSurfaces[2]);
            EXPECT_EQ(table[0].renderSurfaces[1], nullptr);
        }
    }
    window.m_caps = saved;
}

// ApplyEffect is called directly here. The quad and both extents are passed on from call to call,
// so the three passes must run in this order: the later expectations depend on what the earlier
// call left.
TEST(CKPostProcessingTest, QuarterScaleThenFourRestoresTheQuad) {
    CKPostProcessing& chain = MakeChain();
    CKD3DWindow& window = kvt_test::SharedWindow();
    Platform::Device& device = *window.m_device;
    sPostProcessVertex quad[4];
    BuildScreenQuad(1024, 768, quad);
    // The edges lie half a pixel before the full size, 1024 - 0.5, which lines texels up with
    // pixels under Direct3D 9 rules.
    EXPECT_FLOAT_EQ(quad[1].x, 1023.5f);
    EXPECT_FLOAT_EQ(quad[3].y, 767.5f);
    std::shared_ptr<Platform::VertexBuffer> buffer;
    ASSERT_EQ(device.CreateVertexBuffer(128, Platform::Usage::Dynamic | Platform::Usage::WriteOnly,
                                        0, Platform::Pool::Default, buffer),
              S_OK);
    sPostProcessInstance instance;
    // The share of the source texture that holds a picture; 1 means the whole of it.
    float extentX = 1, extentY = 1;
    ASSERT_EQ(chain.ApplyEffect(&device, &chain.m_effects[kDownFilter], &instance, buffer, quad,
                                &extentX, &extentY),
              S_OK);
    // 1024 / 4 - 0.5 = 255.5, and below 768 / 4 - 0.5 = 191.5. The size is scaled, not the shifted
    // edge: 1023.5 / 4 would give 255.875.
    EXPECT_FLOAT_EQ(quad[1].x, 255.5f);
    EXPECT_FLOAT_EQ(quad[3].x, 255.5f);
    EXPECT_FLOAT_EQ(quad[2].y, 191.5f);
    EXPECT_FLOAT_EQ(extentX, 0.25f);
    EXPECT_FLOAT_EQ(extentY, 0.25f);
    // The quarter pass read the whole source; the next one reads the quarter it wrote.
    EXPECT_FLOAT_EQ(quad[1].u0, 1.0f);
    // The blur does not change the size, but its source is only filled up to a quarter, so the
    // first texture set shrinks to 0.25.
    ASSERT_EQ(chain.ApplyEffect(&device, &chain.m_effects[kBlurH13], &instance, buffer, quad,
                                &extentX, &extentY),
              S_OK);
    EXPECT_FLOAT_EQ(quad[1].u0, 0.25f);
    EXPECT_FLOAT_EQ(quad[3].v0, 0.25f);
    EXPECT_FLOAT_EQ(quad[1].u1, 1.0f) << "the second set keeps the whole screen";
    // Scaling by four undoes the quarter: 256 * 4 - 0.5 = 1023.5, and the extents return to 1.
    ASSERT_EQ(chain.ApplyEffect(&device, &chain.m_effects[kUpFilter], &instance, buffer, quad,
                                &extentX, &extentY),
              S_OK);
    EXPECT_FLOAT_EQ(quad[1].x, 1023.5f);
    EXPECT_FLOAT_EQ(quad[2].y, 767.5f);
    EXPECT_FLOAT_EQ(extentX, 1.0f);
    EXPECT_FLOAT_EQ(extentY, 1.0f);
}

TEST(CKPostProcessingTest, AnnotationsGiveSlotsParametersAndTexelOffsets) {
    CKPostProcessing& chain = MakeChain();
    // postColorInverse names no slot: it writes slot 0.
    EXPECT_EQ(chain.m_effects[kInverse].m_renderTarget, 0);
    EXPECT_NE(chain.m_effects[kBlend].m_parameterHandles[0], nullptr);
    // The size decides where an instance keeps its values: size 1 uses its built-in vector, size 4
    // a separate array, as the instance test below shows.
    EXPECT_EQ(chain.m_effects[kBlend].m_parameterSizes[0], 1);
    EXPECT_EQ(chain.m_effects[kBlend].m_parameterHandles[1], nullptr);
    EXPECT_EQ(chain.m_effects[kCombine4].m_parameterSizes[0], 4);
    EXPECT_NE(chain.m_effects[kBlurH13].m_sourceTextures[0], nullptr);
    EXPECT_NE(chain.m_effects[kBlend].m_sceneTextures[0], nullptr);
    // Pixel offsets -6 .. 6 became texel offsets of a 1024-wide back buffer.
    Platform::Effect& blur = *chain.m_effects[kBlurH13].m_effect;
    Platform::Vector4 offsets[13];
    ASSERT_EQ(blur.GetVectorArray(blur.GetParameterByName("g_avSampleOffsets"), offsets, 13), S_OK);
    // Offsets are divided by the back buffer's size: -6 pixels become -6 / 1024 across, and -6 /
    // 768 for the vertical blur further down.
    EXPECT_FLOAT_EQ(offsets[0].x, -6.0f / 1024.0f);
    EXPECT_FLOAT_EQ(offsets[12].x, 6.0f / 1024.0f);
    EXPECT_FLOAT_EQ(offsets[12].y, 0.0f);
    Platform::Effect& vertical = *chain.m_effects[kBlurV13].m_effect;
    ASSERT_EQ(
        vertical.GetVectorArray(vertical.GetParameterByName("g_avSampleOffsets"), offsets, 13),
        S_OK);
    EXPECT_FLOAT_EQ(offsets[0].y, -6.0f / 768.0f);
}

TEST(CKPostProcessingTest, InstancesStartFromTheirParameterSizes) {
    CKPostProcessing& chain = MakeChain();
    CKD3DWindow& window = kvt_test::SharedWindow();
    EXPECT_EQ(chain.AddEffectToList(kBlend), E_FAIL) << "no list is current";
    const std::int32_t list = chain.BeginEffectList();
    // A fresh chain numbers its lists from 0.
    ASSERT_EQ(list, 0);
    const std::int32_t combine = chain.AddEffectToList(kCombine4);
    const std::int32_t blend = chain.AddEffectToList(kBlend);
    EXPECT_EQ(combine, 0);
    EXPECT_EQ(blend, 1);
    // Effect 18 is used by a later test; 19 and -1 lie outside the range. A refused effect leaves
    // no entry behind, so the count below stays at 2.
    EXPECT_EQ(chain.AddEffectToList(19), E_INVALIDARG);
    EXPECT_EQ(chain.AddEffectToList(-1), E_INVALIDARG);
    EXPECT_EQ(chain.EndEffectList(), S_OK);
    // The first call closed the list, so there is none left to end or to add to.
    EXPECT_EQ(chain.EndEffectList(), E_FAIL);
    EXPECT_EQ(chain.AddEffectToList(kBlend), E_FAIL);
    EXPECT_EQ(chain.m_effectLists[list].GetCount(), 2);

    // Size 4 gives the instance its own array, filled with 0, 1, 2, 3. These values are told apart
    // easily when they are read back from the effect below.
    sPostProcessInstance* four = chain.GetInstance(list, combine);
    ASSERT_NE(four, nullptr);
    ASSERT_NE(four->parameterArrays[0], nullptr);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(four->parameterArrays[0][k], static_cast<float>(k));
    }
    EXPECT_EQ(four->parameterArrays[1], nullptr);
    sPostProcessInstance* one = chain.GetInstance(list, blend);
    EXPECT_EQ(one->parameterArrays[0], nullptr);
    for (float v : one->parameterValues[0]) {
        EXPECT_EQ(v, 0.0f);
    }
    // Null is the answer both for an index past the end of a list and for a list that was not
    // made.
    EXPECT_EQ(chain.GetInstance(list, 2), nullptr);
    EXPECT_EQ(chain.GetInstance(1, 0), nullptr);

    // Running the list puts the array into the size-4 parameter and the vector into the other.
    one->parameterValues[0][0] = 0.75f;
    kvt_test::DrawScene(window, 0, 0, 8, 8, 0xFFFFFFFFu);
    kvt_test::FinishFrame(window, list);
    // The effect object still holds what the list set last, so the values can be read after the
    // frame.
    Platform::Effect& combineEffect = *chain.m_effects[kCombine4].m_effect;
    Platform::Vector4 weights{};
    combineEffect.GetVector(combineEffect.GetParameterByName("g_vWeights"), weights);
    EXPECT_EQ(weights.x, 0.0f);
    EXPECT_EQ(weights.y, 1.0f);
    EXPECT_EQ(weights.z, 2.0f);
    EXPECT_EQ(weights.w, 3.0f);
    Platform::Effect& blendEffect = *chain.m_effects[kBlend].m_effect;
    Platform::Vector4 amount{};
    blendEffect.GetVector(blendEffect.GetParameterByName("g_vBlendAmount"), amount);
    EXPECT_EQ(amount.x, 0.75f);
    EXPECT_EQ(chain.Process(&window, 7), E_INVALIDARG) << "a list that does not exist";
}

// The demo's glow on a small bright square: the halo follows the blend amount, and amount 0
// leaves the scene as it was.
TEST(CKPostProcessingTest, GlowListGrowsAHaloThatFollowsTheAmount) {
    CKPostProcessing& chain = MakeChain();
    CKD3DWindow& window = kvt_test::SharedWindow();
    const auto [list, blend] = BuildGlowList(chain);
    // Multiples of four, so the square fills whole quarter texels and the halo is the same on both
    // sides.
    const int left = 504, top = 376, right = 520, bottom = 392;
    int maxError = 0;
    int haloAtFull = 0;
    for (float amount : {0.0f, 0.5f, 1.0f}) {
        // The same list is reused: its parameters are read when it runs, so changing the instance
        // is enough.
        chain.GetInstance(list, blend)->parameterValues[0][0] = amount;
        kvt_test::DrawScene(window, left, top, right, bottom, 0xFFFFFFFFu);
        const Platform::Image image = kvt_test::FinishFrame(window, list);
        const std::vector<float> expected = ExpectedGlow(left, top, right, bottom, amount);
        // The blur reaches 6 quarter texels, 24 pixels, and the bilinear step less than one texel
        // more. A margin of 40 therefore takes in the whole halo and some black around it.
        for (int y = top - 40; y < bottom + 40; ++y) {
            for (int x = left - 40; x < right + 40; ++x) {
                const std::uint32_t pixel = image.GetPixel(x, y);
                const int want = static_cast<int>(std::lround(expected[y * 1024 + x] * 255));
                // Blue, green and red; alpha is not compared.
                for (int shift : {0, 8, 16}) {
                    const int got = static_cast<int>(kvt_test::Channel(pixel, shift));
                    maxError = std::max(maxError, std::abs(got - want));
                    if (amount == 0.0f) {
                        // ASSERT stops at the first wrong pixel instead of reporting thousands.
                        ASSERT_EQ(got, want) << "amount 0 changed the scene at " << x << ", " << y;
                    }
                }
            }
        }
        // Ten pixels beside the square.
        const int halo = static_cast<int>(kvt_test::Channel(image.GetPixel(right + 10, 384), 8));
        if (amount == 0.5f) {
            EXPECT_GT(halo, 5);
        }
        if (amount == 1.0f) {
            haloAtFull = halo;
        }
        // Far away nothing glows.
        EXPECT_EQ(image.GetPixel(100, 100) & 0xFFFFFF, 0u);
    }
    EXPECT_GT(haloAtFull, 10);
    // Three steps of 255 leave room for differences in how the device filters and rounds over
    // several passes.
    EXPECT_LE(maxError, 3) << "against the glow worked out from the kernels";
    RecordProperty("maxError", maxError);
}

// The glow list's end drawn by the composite in one pass, and passes that clear only what lies
// outside their quads, give the picture of every pass drawn on a fully cleared target: also at
// the right and bottom edges, where the quarter-size passes read beyond their own pixels, and in
// frames that follow a frame drawn the full way.
TEST(CKPostProcessingTest, TheFoldedGlowMatchesEveryPassDrawnOnClearedTargets) {
    CKPostProcessing& chain = MakeChain();
    CKD3DWindow& window = kvt_test::SharedWindow();
    const auto [list, blend] = BuildGlowList(chain);
    // Kept because the frames below switch folding off by setting the member to null; it is put
    // back at the end.
    const Platform::EffectHandle fold = chain.m_foldTechnique;
    ASSERT_NE(fold, nullptr);
    // The squares shift by 8 pixels per frame number, so scene 2 differs from scene 0 by 16. The
    // fourth square lies across 256 x 192, the corner of the quarter-size image.
    const auto scene = [&](int frame) {
        const int shift = 8 * frame;
        kvt_test::DrawSquares(window, {{1000 - shift, 700, 1024, 768, 0xFFFFFFFFu},
                                       {0, 0, 30 + shift, 20, 0xFFE0C040u},
                                       {400 + shift, 300, 460, 420, 0xFF80F0FFu},
                                       // Where the quarter-size image ends: what a full-size
                                       // pass left there must not be read as glow.
                                       {230, 170, 290 + shift, 215, 0xFFFFFFFFu},
                                       {1010, 0, 1024, 768, 0xFFFFA0A0u},
                                       {0, 750, 1024, 768, 0xFFA0FFA0u}});
    };
    const auto frame = [&](int n, float amount, bool folded) {
        chain.m_foldTechnique = folded ? fold : nullptr;
        if (!folded) {
            // The reference: every target black before the list, so that no pass needs a clear.
            for (sRenderTargetChain& c : chain.m_renderTargetChains) {
                // A chain that no effect has written yet has null surfaces, so those are passed
                // over.
                for (int k = 0; k < 2; ++k) {
                    if (c.surfaces[k]) {
                        window.m_device->SetRenderTarget(0, c.surfaces[k]);
                        window.m_device->Clear(0, nullptr, Platform::ClearFlag::Target, 0, 1, 0);
                    }
                    // Reset together with the surface, so that the recorded size agrees with a
                    // target that is now black.
                    c.drawn[k] = {0, 0};
                }
            }
        }
        chain.GetInstance(list, blend)->parameterValues[0][0] = amount;
        // Drawn after the clears, because DrawSquares binds the scene targets itself and so
        // replaces the target that the clears left bound.
        scene(n);
        return kvt_test::FinishFrame(window, list);
    };
    int maxError = 0;
    int glowing = 0;
    // Folded frames in a row, then after a full one, at amounts from none to more than full.
    const struct {
        int scene;
        float amount;
        bool foldedBefore;
    } cases[] = {{0, 1.0f, true}, {1, 0.6f, true}, {2, 1.0f, false}, {3, 0.0f, true}};
    for (const auto& c : cases) {
        // Its picture is thrown away. It leaves used targets behind, drawn folded or the full way,
        // so the folded frame that follows must cope with old contents.
        frame(c.scene, 0.3f, c.foldedBefore);
        const Platform::Image folded = frame(c.scene, c.amount, true);
        // Same scene and amount as the folded frame, so any difference comes from the way it was
        // drawn.
        const Platform::Image reference = frame(c.scene, c.amount, false);
        for (int y = 0; y < kvt_test::kHeight; ++y) {
            for (int x = 0; x < kvt_test::kWidth; ++x) {
                const std::uint32_t a = folded.GetPixel(x, y), b = reference.GetPixel(x, y);
                for (int shift : {0, 8, 16}) {
                    const int d = std::abs(static_cast<int>(kvt_test::Channel(a, shift)) -
                                           static_cast<int>(kvt_test::Channel(b, shift)));
                    maxError = std::max(maxError, d);
                }
                // Counted in the reference over four cases of 1024 x 768 pixels. Without it two
                // black pictures would also agree.
                glowing += (b & 0xFFFFFF) != 0 ? 1 : 0;
            }
        }
    }
    chain.m_foldTechnique = fold;
    EXPECT_GT(glowing, 100000) << "the frames have something to compare";
    // One step is allowed because the folded end leaves out a pass, and with it one rounding to 8
    // bits.
    EXPECT_LE(maxError, 1) << "out of 255, anywhere in the frames";
    RecordProperty("maxError", maxError);
}

TEST(CKPostProcessingTest, EffectFileLoadsTheCompositeOnlyWithAWindow) {
    // Without a window the load is refused and no effect is set.
    CKEffectFile none(nullptr);
    EXPECT_EQ(none.Load(), E_NOINTERFACE);
    EXPECT_EQ(none.m_effect, nullptr);
    CKEffectFile file(&kvt_test::SharedWindow());
    EXPECT_EQ(file.m_compileFlags, 0u);
    ASSERT_EQ(file.Load(), S_OK);
    ASSERT_NE(file.m_effect, nullptr);
    EXPECT_NE(file.m_effect->GetTechniqueByName("RenderNoLight"), nullptr);
    EXPECT_NE(file.m_effect->GetParameterByName("g_txScene"), nullptr);
    // Loading again replaces the effect.
    ASSERT_EQ(file.Load(), S_OK);
}

TEST(CKPostProcessingTest, CompositeWithoutTheListShowsTheScene) {
    CKPostProcessing& chain = MakeChain();
    CKD3DWindow& window = kvt_test::SharedWindow();
    Platform::Device& device = *window.m_device;
    // The frame is finished by hand below, because FinishFrame would run a list.
    kvt_test::DrawScene(window, 100, 100, 110, 110, 0xFF3080C0u);
    std::shared_ptr<Platform::Surface> backBuffer;
    device.GetBackBuffer(0, backBuffer);
    // The extra targets are unbound so that the composite draws into the back buffer alone.
    device.SetRenderTarget(1, nullptr);
    device.SetRenderTarget(2, nullptr);
    device.SetRenderTarget(0, backBuffer);
    // The composite writes every pixel, so a frame need not clear the back buffer's colour: what
    // was there before does not show anywhere.
    EXPECT_TRUE(chain.CoversBackBuffer());
    // Green occurs nowhere in the scene, so a pixel the composite missed would show at the corners
    // checked below.
    device.Clear(0, nullptr, Platform::ClearFlag::Target, 0xFF00FF00u, 1.0f, 0);
    device.BeginScene();
    ASSERT_EQ(chain.Render(&window), S_OK);
    device.EndScene();
    Platform::Image image;
    ASSERT_EQ(device.ReadRenderTarget(backBuffer, image), S_OK);
    EXPECT_EQ(image.GetPixel(105, 105) & 0xFFFFFF, 0x3080C0u);
    // Column 110 is the square's exclusive right edge, so it is already black.
    EXPECT_EQ(image.GetPixel(110, 105) & 0xFFFFFF, 0u);
    const std::uint32_t w = image.GetWidth() - 1;
    const std::uint32_t h = image.GetHeight() - 1;
    for (const auto& [x, y] :
         {std::pair<std::uint32_t, std::uint32_t>{0, 0}, {w, 0}, {0, h}, {w, h}}) {
        EXPECT_EQ(image.GetPixel(x, y) & 0xFFFFFF, 0u) << x << ", " << y;
    }
    EXPECT_FALSE(chain.m_sceneCopied);
}

TEST(CKPostProcessingTest, DeviceLossReleasesAndResetRecreatesTheTargets) {
    CKPostProcessing& chain = MakeChain();
    CKD3DWindow& window = kvt_test::SharedWindow();
    const auto [list, blend] = BuildGlowList(chain);
    // Targets must be let go before the device is reset: Direct3D 9 refuses a reset while
    // default-pool resources are alive.
    EXPECT_EQ(chain.OnLostDevice(), S_OK);
    for (int i = 0; i < kSlotCount; ++i) {
        EXPECT_EQ(chain.m_sceneTextures[i], nullptr);
        EXPECT_EQ(chain.m_renderTargetChains[i].surfaces[0], nullptr);
        EXPECT_EQ(chain.m_renderTargetTable[0].textureSurfaces[i], nullptr);
    }
    // Without targets the list does not run and the composite has nothing to show: the back
    // buffer is not drawn over, so what the frame cleared it to is what shows.
    EXPECT_EQ(chain.Process(&window, list), E_FAIL);
    EXPECT_FALSE(chain.m_sceneCopied);
    EXPECT_FALSE(chain.CoversBackBuffer());
    EXPECT_EQ(chain.Render(&window), E_FAIL);
    // A copy is handed over, so the window's own parameters stay as they are.
    Platform::PresentParameters parameters = window.m_presentParameters;
    ASSERT_EQ(window.m_device->Reset(parameters), S_OK);
    EXPECT_EQ(chain.OnResetDevice(&window), S_OK);
    EXPECT_TRUE(chain.CoversBackBuffer());
    // The list and its instances outlive the loss; only targets were released, so the old indices
    // still work.
    chain.GetInstance(list, blend)->parameterValues[0][0] = 1.0f;
    kvt_test::DrawScene(window, 504, 376, 520, 392, 0xFFFFFFFFu);
    const Platform::Image image = kvt_test::FinishFrame(window, list);
    EXPECT_EQ(image.GetPixel(510, 380) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_GT(kvt_test::Channel(image.GetPixel(530, 384), 8), 10u);
}

TEST(CKPostProcessingTest, ASlotGetsItsChainWhenAnEffectFirstWritesIt) {
    CKPostProcessing& chain = MakeChain();
    CKD3DWindow& window = kvt_test::SharedWindow();
    EXPECT_NE(chain.m_renderTargetChains[0].surfaces[1], nullptr);
    EXPECT_NE(chain.m_renderTargetChains[0].textures[1], nullptr);
    for (int i : {1, 2}) {
        EXPECT_EQ(chain.m_renderTargetChains[i].surfaces[0], nullptr) << i;
        EXPECT_EQ(chain.m_renderTargetChains[i].textures[0], nullptr) << i;
    }
    // The effect writes slot 0 by itself. Sending it to slot 1 before the list is built makes it
    // the first writer of a slot that has no chain yet.
    chain.m_effects[kInverse].m_renderTarget = 1;
    const std::int32_t list = chain.BeginEffectList();
    ASSERT_GE(chain.AddEffectToList(kInverse), 0);
    ASSERT_EQ(chain.EndEffectList(), S_OK);
    kvt_test::DrawScene(window, 100, 100, 110, 110, 0xFF3080C0u);
    kvt_test::FinishFrame(window, list);

    const sRenderTargetChain& written = chain.m_renderTargetChains[1];
    ASSERT_NE(written.surfaces[0], nullptr);
    ASSERT_NE(written.surfaces[1], nullptr);
    ASSERT_NE(written.textures[0], nullptr);
    ASSERT_NE(written.textures[1], nullptr);
    EXPECT_EQ(chain.m_renderTargetChains[2].surfaces[0], nullptr);
    // The pass drew the negative of the scene into the surface it then flipped away from.
    Platform::Image image;
    // After a pass, current names the other surface, so 1 - current is the one just drawn.
    // FinishFrame's own flip comes before the list and does not disturb this.
    ASSERT_EQ(window.m_device->ReadRenderTarget(written.surfaces[1 - written.current], image),
              S_OK);
    // 255 minus each channel: 30 becomes CF, 80 becomes 7F and C0 becomes 3F. The black around the
    // square turns white.
    EXPECT_EQ(image.GetPixel(105, 105) & 0xFFFFFF, 0xCF7F3Fu);
    EXPECT_EQ(image.GetPixel(50, 50) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(CKPostProcessingTest, WithoutMultisamplingTargetsAreDrawnThroughTheirTextures) {
    CKPostProcessing& chain = MakeChain();
    // The rest holds only without multisampling, so the test stops here if the window has it.
    ASSERT_EQ(kvt_test::SharedWindow().m_presentParameters.multiSampleType,
              Platform::MultisampleType::None);
    // Fetches the texture's top level. Comparing pointers with it shows that the target is that
    // very surface and not a separate one that would have to be copied.
    auto levelOf = [](const std::shared_ptr<Platform::Texture>& texture) {
        std::shared_ptr<Platform::Surface> level;
        EXPECT_EQ(texture->GetSurfaceLevel(0, level), S_OK);
        return level;
    };
    // This effect reads three slots, so there is a target to check in each of them.
    ASSERT_GE(chain.BeginEffectList(), 0);
    ASSERT_GE(chain.AddEffectToList(kCombine4), 0);
    ASSERT_EQ(chain.EndEffectList(), S_OK);
    for (int i = 0; i < kSlotCount; ++i) {
        ASSERT_NE(chain.m_sceneTextures[i], nullptr);
        EXPECT_EQ(chain.m_sceneSurfaces[i], levelOf(chain.m_sceneTextures[i])) << i;
    }
    for (int k = 0; k < 2; ++k) {
        const sRenderTargetChain& first = chain.m_renderTargetChains[0];
        EXPECT_EQ(first.surfaces[k], levelOf(first.textures[k])) << k;
    }
}

TEST(CKPostProcessingTest, AListThatReadsNormalsGetsTheirTargetAndSeesThem) {
    using namespace Platform;
    CKPostProcessing& chain = MakeChain();
    CKD3DWindow& window = kvt_test::SharedWindow();
    Device& device = *window.m_device;
    constexpr int kNormalMap = 18;
    // Must be empty first, or the check after the list would not show that the list created it.
    ASSERT_EQ(chain.m_sceneTextures[1], nullptr);
    const std::int32_t list = chain.BeginEffectList();
    ASSERT_GE(chain.AddEffectToList(kNormalMap), 0);
    ASSERT_EQ(chain.EndEffectList(), S_OK);
    ASSERT_NE(chain.m_sceneTextures[1], nullptr);
    EXPECT_EQ(chain.m_renderTargetTable[0].renderSurfaces[1], chain.m_sceneSurfaces[1]);
    EXPECT_EQ(chain.m_sceneTextures[2], nullptr) << "nothing reads positions";

    // A transformed square whose normal points along x: the normal target holds (1, 0, 0).
    struct NormalVertex {
        float x, y, z, nx, ny, nz;
        std::uint32_t color;
    };
    // With identity transforms these are clip coordinates: -0.5..0.5 covers pixels 256..768 by
    // 192..576. The centre lies inside, and (100, 100) outside.
    const NormalVertex square[4] = {{-0.5f, 0.5f, 0.5f, 1, 0, 0, 0xFF808080u},
                                    {0.5f, 0.5f, 0.5f, 1, 0, 0, 0xFF808080u},
                                    {-0.5f, -0.5f, 0.5f, 1, 0, 0, 0xFF808080u},
                                    {0.5f, -0.5f, 0.5f, 1, 0, 0, 0xFF808080u}};
    // Only after the list has ended, since the normal target must be in the table before the scene
    // is bound and drawn.
    ASSERT_EQ(chain.BindSceneTargets(&window), S_OK);
    device.Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0, 1.0f, 0);
    device.BeginScene();
    const Matrix identity = Matrix::Identity();
    for (std::uint32_t t : {TransformType::World, TransformType::View, TransformType::Projection}) {
        device.SetTransform(t, identity);
    }
    device.SetVertexDeclaration(nullptr);
    device.SetFVF(Fvf::Xyz | Fvf::Normal | Fvf::Diffuse);
    device.SetRenderState(RenderState::ZEnable, 1);
    // Depth testing is on here, unlike in DrawSquares; at depth 0.5 the square passes against the
    // cleared 1.0.
    device.SetRenderState(RenderState::ZWriteEnable, 1);
    device.SetRenderState(RenderState::Lighting, 0);
    device.SetRenderState(RenderState::CullMode, Cull::None);
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, square, sizeof(square[0])),
              S_OK);
    device.EndScene();
    const Image image = kvt_test::FinishFrame(window, list);
    // Pure red is the normal (1, 0, 0). The square's own colour is grey, so red can only come from
    // the normal target.
    EXPECT_EQ(image.GetPixel(512, 384) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image.GetPixel(100, 100) & 0xFFFFFF, 0u);
}

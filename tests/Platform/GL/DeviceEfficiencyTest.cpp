// A frame's drawing allocates nothing once its programs exist, and a draw that repeats the
// previous one's state makes no GL state change at all.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "DeviceFixture.h"

#include "Platform/GL/IndexBuffer.h"
#include "Platform/GL/RasteriserHandover.h"
#include "Platform/GL/StateBlock.h"
#include "Platform/GL/VertexBuffer.h"

namespace {
// Gates the counter: allocations made while this is false, such as those of the test framework and
// of the set-up, are served but not counted.
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
} // namespace

// Counting needs the plain allocation functions replaced. Sanitizer runtimes bring their own,
// and a program that mixes theirs with ours frees memory the wrong way, so sanitized builds
// skip the count.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCountsAllocations = false;
#else
// Selects at run time whether the allocation test runs or is skipped; without the replaced
// operators the counter would stay 0 and the test would pass without proving anything.
constexpr bool kCountsAllocations = true;

namespace {
// Both replaced forms of operator new end here, so single objects and arrays go into the same
// count.
void* CountedAllocation(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
    // A request for 0 bytes asks for 1 instead, because malloc(0) may return null and that would
    // be taken for exhausted memory and throw.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) {
    return CountedAllocation(size);
}
void* operator new[](std::size_t size) {
    return CountedAllocation(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
// The sized forms are replaced as well, since the compiler may choose either form for a delete
// expression and memory from malloc has to go back through free.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace kvt::test {
namespace {

using namespace Platform;

class EfficiencyTest : public DeviceTest {
protected:
    // Builds the quad's buffers and four state blocks, then binds the geometry. Tests call it
    // before Frame, which takes an index modulo the number of blocks and so needs at least one.
    void Prepare() {
        const ColoredNormal vertices[4] = {{-0.5f, -0.5f, 0.5f, 0, 0, -1, 0xFFFFFFFFu},
                                           {0.5f, -0.5f, 0.5f, 0, 0, -1, 0xFFFFFFFFu},
                                           {-0.5f, 0.5f, 0.5f, 0, 0, -1, 0xFFFFFFFFu},
                                           {0.5f, 0.5f, 0.5f, 0, 0, -1, 0xFFFFFFFFu}};
        // Two triangles that share the edge between vertices 1 and 2, which is why the draws below
        // pass 4 vertices and 2 primitives.
        const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        ASSERT_EQ(device.CreateVertexBuffer(sizeof(vertices), Usage::WriteOnly, ColoredNormalFvf,
                                            Pool::Managed, m_vertices),
                  S_OK);
        ASSERT_EQ(device.CreateIndexBuffer(sizeof(indices), Usage::WriteOnly, Format::Index16,
                                           Pool::Managed, m_indices),
                  S_OK);
        void* data = nullptr;
        m_vertices->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices, sizeof(vertices));
        m_vertices->Unlock();
        m_indices->Lock(0, 0, &data, 0);
        std::memcpy(data, indices, sizeof(indices));
        m_indices->Unlock();
        // The index gives each block its own mix: lighting is 0, 1, 0, 1 and the source blend One,
        // One, SrcAlpha, SrcAlpha. Each block also gets its own texture, so going from one block
        // to the next is a real change.
        for (int i = 0; i < 4; ++i) {
            std::shared_ptr<Texture> texture;
            ASSERT_EQ(device.CreateTexture(16, 16, 0, 0, Format::A8R8G8B8, Pool::Managed, texture),
                      S_OK);
            ASSERT_EQ(device.BeginStateBlock(), S_OK);
            device.SetRenderState(RenderState::Lighting, i % 2);
            device.SetRenderState(RenderState::AlphaBlendEnable, 1);
            device.SetRenderState(RenderState::SrcBlend, i < 2 ? Blend::One : Blend::SrcAlpha);
            device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
            device.SetTexture(0, texture);
            device.SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Linear);
            std::shared_ptr<StateBlock> block;
            ASSERT_EQ(device.EndStateBlock(block), S_OK);
            m_blocks.push_back(block);
        }
        // Bound after the last block has ended, so the vertex format, stream and indices belong to
        // no block and stay in place for the draws that follow.
        device.SetFVF(ColoredNormalFvf);
        device.SetStreamSource(0, m_vertices, 0, sizeof(ColoredNormal));
        device.SetIndices(m_indices);
    }
    // Makes 100 draws, cycling through the blocks so that each of the four is applied 25 times.
    // The world matrix moves along x with each draw, from 0 to 0.099, so neighbouring draws differ
    // in both state and transform.
    void Frame() {
        Matrix world = Matrix::Identity();
        for (int i = 0; i < 100; ++i) {
            m_blocks[static_cast<std::size_t>(i) % m_blocks.size()]->Apply();
            world.m[3][0] = 0.001f * i;
            device.SetTransform(TransformType::World, world);
            device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2);
        }
    }
    std::shared_ptr<VertexBuffer> m_vertices;
    std::shared_ptr<IndexBuffer> m_indices;
    std::vector<std::shared_ptr<StateBlock>> m_blocks;
};

TEST_F(EfficiencyTest, FramesAllocateNothingOnceProgramsExist) {
    if (!kCountsAllocations) {
        GTEST_SKIP() << "allocations are not counted in sanitized builds";
    }
    Prepare();
    // Placed after Prepare so that the totals checked at the end cover just the two frames.
    device.ResetStatistics();
    Frame(); // builds the programs: one lit, one unlit
    // The count starts after the warm-up frame, whose program building may allocate, and stops
    // before the first expectation, so that the framework's own allocations stay out of it.
    g_allocations = 0;
    g_counting = true;
    Frame();
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    const DeviceStatistics statistics = device.GetStatistics();
    // Two frames of 100 draws make 200. Of the block settings only lighting is expected to need
    // another program, so there are 2 misses, both in the first frame, and 200 - 2 = 198 hits.
    EXPECT_EQ(statistics.draws, 200u);
    EXPECT_EQ(statistics.programCacheMisses, 2u);
    EXPECT_EQ(statistics.programCacheHits, 198u);
}

TEST_F(EfficiencyTest, RepeatedDrawMakesNoStateChange) {
    Prepare();
    m_blocks[0]->Apply();
    device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2);
    // Taken after one complete draw, so the cost of first bringing the block's state to GL is
    // already in the baseline and the repeat has to add 0.
    const DeviceStatistics before = device.GetStatistics();
    m_blocks[0]->Apply();
    device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2);
    const DeviceStatistics after = device.GetStatistics();
    EXPECT_EQ(after.glStateChanges, before.glStateChanges);
    EXPECT_EQ(after.draws, before.draws + 1);
    EXPECT_EQ(after.programCacheMisses, before.programCacheMisses);
    // A different block changes only what differs.
    m_blocks[2]->Apply();
    device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2);
    // Block 2 is unlit like block 0 but has another texture and blends with SrcAlpha instead of
    // One, so at least one GL change has to be counted.
    EXPECT_GT(device.GetStatistics().glStateChanges, after.glStateChanges);
}

// Geometry is handed to the rasteriser in parts while a target is drawn: the picture is the one
// drawn in one go, with blending and depth that depend on the order of every triangle.
TEST_F(DeviceTest, LargeGeometryHandedOverInPartsDrawsTheSamePicture) {
    struct Restore {
        Device& device;
        bool was;
        ~Restore() { device.SetWorkHandover(was); }
    } restore{device, device.GetWorkHandover()};
    // Thirty draws of 3 000 small triangles each, translucent, in depth, strewn over the target.
    std::vector<std::vector<PreColored>> draws(30);
    std::uint32_t seed = 12345;
    auto next = [&seed](float range) {
        seed = seed * 1664525u + 1013904223u;
        return range * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (std::size_t d = 0; d < draws.size(); ++d) {
        const std::uint32_t color = 0x80000000u | (0x3F2A15u * static_cast<std::uint32_t>(d + 1));
        for (int t = 0; t < 3000; ++t) {
            const float x = next(Width), y = next(Height), z = next(1.0f);
            for (int corner = 0; corner < 3; ++corner) {
                draws[d].push_back({x + next(6.0f) - 3.0f, y + next(6.0f) - 3.0f, z, 1.0f, color});
            }
        }
    }
    auto frame = [&] {
        device.Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1.0f, 0);
        UseDiffuse();
        device.SetRenderState(RenderState::ZEnable, 1);
        device.SetRenderState(RenderState::ZFunc, CompareFunc::LessEqual);
        device.SetRenderState(RenderState::AlphaBlendEnable, 1);
        device.SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
        device.SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
        device.SetRenderState(RenderState::CullMode, Cull::None);
        device.SetFVF(PreColoredFvf);
        for (const std::vector<PreColored>& vertices : draws) {
            EXPECT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleList,
                                             static_cast<std::uint32_t>(vertices.size() / 3),
                                             vertices.data(), sizeof(PreColored)),
                      S_OK);
        }
        Image image = ReadBack();
        device.Present();
        return image;
    };
    device.SetWorkHandover(false);
    device.ResetStatistics();
    const Image whole = frame();
    EXPECT_EQ(device.GetStatistics().handovers, 0u);
    device.SetWorkHandover(true);
    device.ResetStatistics();
    const Image parts = frame();
    // The second frame starts with the first one's parts still counted in flight.
    const Image partsAgain = frame();
    // 9 000 vertices a draw: handed over before every sixth draw from the seventh on, 54 000
    // vertices in each time. The fourth part waits for the first, so both ways are drawn.
    static_assert(RasteriserHandover::kHandOverAfterElements == 50000 &&
                  RasteriserHandover::kMostPartsInFlight == 3);
    EXPECT_EQ(device.GetStatistics().handovers, 2 * 4u);
    ASSERT_EQ(parts.GetPixels().size(), whole.GetPixels().size());
    EXPECT_TRUE(parts.GetPixels() == whole.GetPixels());
    EXPECT_TRUE(partsAgain.GetPixels() == whole.GetPixels());
    // Over black, most pixels take some colour.
    std::size_t coloured = 0;
    for (std::uint32_t y = 0; y < Height; ++y) {
        for (std::uint32_t x = 0; x < Width; ++x) {
            coloured += (whole.GetPixel(x, y) & 0x00FFFFFFu) != 0;
        }
    }
    EXPECT_GT(coloured, Width * Height / 2);
}

// Handing over waits for the oldest part once three are in flight, so the rasteriser never holds
// more of them, and only a large draw is worth a handover.
TEST_F(DeviceTest, HandingOverKeepsAtMostThreePartsInFlight) {
    RasteriserHandover handover;
    handover.SetEnabled(true);
    for (int draw = 0; draw < 20; ++draw) {
        handover.BeforeDraw(RasteriserHandover::kLargeDrawElements - 1);
        handover.AfterDraw(RasteriserHandover::kLargeDrawElements - 1);
    }
    EXPECT_EQ(handover.GetHandovers(), 0u);
    handover.FramePresented();
    std::size_t most = 0;
    for (int draw = 0; draw < 40; ++draw) {
        handover.BeforeDraw(9000);
        handover.AfterDraw(9000);
        most = std::max(most, handover.GetPartsInFlight());
    }
    // Before every sixth draw from the seventh on: 54 000 elements in each time.
    EXPECT_EQ(handover.GetHandovers(), 6u);
    EXPECT_EQ(most, RasteriserHandover::kMostPartsInFlight);
    handover.Release();
    EXPECT_EQ(handover.GetPartsInFlight(), 0u);
}

} // namespace
} // namespace kvt::test

// A frame of the engine's drawing path: 500 objects, each applying its render-state block (with a
// texture stage) and drawing an index segment over a vertex segment, on the headless device.
#include "Engine/CKD3DTexture.h"
#include "Engine/CKD3DWindow.h"
#include "Engine/CKIndexBuffer.h"
#include "Engine/CKRenderStateBlock.h"
#include "Engine/CKVertexBuffer.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceFactory.h"
#include "Platform/GL/Texture.h"
#include "tests/HeadlessDevice.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kObjects = 500;
// Side of the square render target in pixels. Being unsigned, it also makes the remainders in
// WriteQuad unsigned.
constexpr std::uint32_t kTarget = 256;

struct Object {
    explicit Object(Platform::Device* device) : vertices(device), indices(device, false, 0) {}
    CKVertexBuffer<sPreTransformedColoredVertex> vertices;
    CKIndexBuffer<std::uint16_t> indices;
    CKRenderStateBlock block;
};

struct Scene {
    // Declared first and so destroyed last: the objects, textures and window, which were set up
    // with this device, go before it.
    std::unique_ptr<Platform::Device> device;
    std::unique_ptr<CKD3DWindow> window;
    CKD3DTexture textures[4];
    std::vector<std::unique_ptr<Object>> objects;

    bool Create() {
        const Platform::PresentParameters p = kvt_test::HeadlessParameters(
            kTarget, kTarget, Platform::Format::D24X8, Platform::PresentInterval::Default);
        if (Failed(Platform::CreateHeadlessDevice(Platform::DeviceType::Hardware, p, device))) {
            return false;
        }
        window = std::make_unique<CKD3DWindow>(device.get());
        // The window is constructed from the bare device pointer, so it gets the presentation
        // parameters separately.
        window->m_presentParameters = p;
        for (CKD3DTexture& t : textures) {
            device->CreateTexture(16, 16, 1, 0, Platform::Format::A8R8G8B8, Platform::Pool::Managed,
                                  t.m_texture);
        }
        for (int i = 0; i < kObjects; ++i) {
            auto object = std::make_unique<Object>(device.get());
            object->vertices.AddSegment("Main", Platform::PrimitiveType::TriangleList);
            object->indices.AddSegment("Main", Platform::PrimitiveType::TriangleList);
            // The segments have to be added before this call, because WriteQuad reserves its
            // vertices in segment 0, the "Main" just made.
            WriteQuad(*object, i, 0);
            // Two triangles sharing the edge between corners 1 and 2, in the corner order
            // WriteQuad writes.
            const std::uint16_t triangles[6] = {0, 1, 2, 2, 1, 3};
            object->indices.SetSegmentData("Main", triangles, 6, 2);
            CKRenderStateBlock& b = object->block;
            b.m_fillMode = Platform::Fill::Solid;
            // Blending alternates and the texture cycles through four, so consecutive objects
            // differ in both: object 5 blends with texture 1, object 6 does not blend and takes
            // texture 2.
            b.m_alphaBlendingOn = i % 2;
            b.AddStage(Platform::TextureOp::Modulate, Platform::TextureArg::Texture,
                       Platform::TextureArg::Diffuse, Platform::TextureOp::SelectArg1,
                       Platform::TextureArg::Diffuse, 0, &textures[i % 4], 0);
            b.CompleteStages();
            // Recording follows once the block's states and stages are complete. A failure makes
            // Create return false, and the benchmark is then skipped.
            if (Failed(b.Record(window.get(), false))) {
                return false;
            }
            objects.push_back(std::move(object));
        }
        return true;
    }

    static void WriteQuad(Object& object, int i, int frame) {
        // The remainder is at most 239, so a quad 16 wide ends at 255 at the latest and stays
        // inside the target. Object 40 in frame 0 lands at 280 % 240 = 40, and each later frame
        // moves it one pixel right until it wraps to 0.
        const float x = static_cast<float>((i * 7 + frame) % (kTarget - 16));
        const float y = static_cast<float>((i * 13) % (kTarget - 16));
        sPreTransformedColoredVertex* v = object.vertices.ReserveSegment(0, 4);
        const std::uint32_t color = 0x80FFFFFFu;
        v[0] = {x, y, 0.5f, 1, color};
        v[1] = {x + 16, y, 0.5f, 1, color};
        v[2] = {x, y + 16, 0.5f, 1, color};
        v[3] = {x + 16, y + 16, 0.5f, 1, color};
        // The vertices were written straight through the reserved pointer, so the change is
        // flagged by hand.
        object.vertices.m_changed = true;
    }

    void Frame(int frame, bool rewrite) {
        device->Clear(0, nullptr, Platform::ClearFlag::Target | Platform::ClearFlag::ZBuffer,
                      0xFF000000u, 1.0f, 0);
        device->BeginScene();
        for (int i = 0; i < kObjects; ++i) {
            Object& object = *objects[i];
            // Without rewriting, every frame draws the quads Create wrote for frame 0.
            if (rewrite) {
                WriteQuad(object, i, frame);
            }
            object.block.Apply(window.get());
            object.indices.Draw(0, &object.vertices, 0, -1);
        }
        device->EndScene();
        device->Present();
    }
};

void RunFrames(benchmark::State& state, bool rewrite) {
    Scene scene;
    if (!scene.Create()) {
        state.SkipWithError("no headless device");
        return;
    }
    // Leaves the set-up out of the counters. No frame has been drawn yet, so the first frame's
    // program lookups do count towards the hit rate.
    scene.device->ResetStatistics();
    // Serves both as the horizontal shift of rewritten quads and, after the loop, as the number of
    // frames the counters are divided by.
    int frame = 0;
    for (auto _ : state) {
        scene.Frame(frame++, rewrite);
    }
    const Platform::DeviceStatistics s = scene.device->GetStatistics();
    state.counters["draws/frame"] = static_cast<double>(s.draws) / static_cast<double>(frame);
    // The floor of 1 gives a rate of 0 instead of dividing by zero when there were no lookups.
    state.counters["program hit rate"] =
        static_cast<double>(s.programCacheHits) /
        static_cast<double>(std::max<std::uint64_t>(1, s.programCacheHits + s.programCacheMisses));
    // One item is one object, so the reported rate is objects drawn per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(frame) * kObjects);
}

void BM_EngineFrameStaticGeometry(benchmark::State& state) {
    RunFrames(state, false);
}
void BM_EngineFrameRewrittenGeometry(benchmark::State& state) {
    // Compared with the static run, the extra time is the cost of writing 500 quads and having
    // their buffers marked as changed in each frame.
    RunFrames(state, true);
}

} // namespace

BENCHMARK(BM_EngineFrameStaticGeometry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineFrameRewrittenGeometry)->Unit(benchmark::kMillisecond);

// The graphics device alone: a frame of 500 draws, each applying one of 16 state blocks, binding
// one of 8 textures and setting its world transform, on the headless device. Reports the CPU
// time per frame and, as counters, the shader-program cache hit rate and the GL state calls
// made and filtered per frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceFactory.h"
#include "Platform/GL/IndexBuffer.h"
#include "Platform/GL/StateBlock.h"
#include "Platform/GL/Texture.h"
#include "Platform/GL/VertexBuffer.h"
#include "tests/HeadlessDevice.h"

namespace {

using namespace Platform;

constexpr int kDraws = 500;
constexpr int kBlocks = 16;
constexpr int kTextures = 8;

// The member order has to match kFvf: position, normal, colour, one pair of texture coordinates.
// That makes 12 + 12 + 4 + 8 = 36 bytes, and sizeof(Vertex) is passed as the stride.
struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    std::uint32_t color;
    float u, v;
};
constexpr std::uint32_t kFvf = Fvf::Xyz | Fvf::Normal | Fvf::Diffuse | Fvf::Tex1;

struct Scene {
    // Declared first so that it is destroyed last, after the buffers, textures and blocks it
    // created.
    std::unique_ptr<Device> device;
    std::shared_ptr<VertexBuffer> vertices;
    std::shared_ptr<IndexBuffer> indices;
    std::vector<std::shared_ptr<Texture>> textures;
    std::vector<std::shared_ptr<StateBlock>> blocks;

    bool Create() {
        if (Failed(CreateHeadlessDevice(DeviceType::Hardware,
                                        kvt_test::HeadlessParameters(320, 240), device))) {
            return false;
        }
        // 500 small quads, one after the other in one buffer.
        std::vector<Vertex> quads;
        for (int i = 0; i < kDraws; ++i) {
            // The quads form a grid of 25 columns and 20 rows that fits within -1 to 1. Quad 27 is
            // in column 2, row 1, at x = -0.84, y = -0.9; the last one ends at 0.99 in both
            // directions.
            const float x = -1.0f + 0.08f * (i % 25);
            const float y = -1.0f + 0.1f * (i / 25);
            for (int c = 0; c < 4; ++c) {
                // Bit 0 of c selects the right side and bit 1 the upper one, so corner 3 is the
                // upper right. The offsets are smaller than the grid steps of 0.08 and 0.1, which
                // leaves gaps between quads. Scaled by 14 and 11 they give texture coordinates up
                // to 0.98 and 0.99, nearly the whole texture.
                const float dx = (c & 1) ? 0.07f : 0.0f;
                const float dy = (c & 2) ? 0.09f : 0.0f;
                quads.push_back(
                    Vertex{x + dx, y + dy, 0.5f, 0, 0, -1, 0xFFFFFFFFu, dx * 14, dy * 11});
            }
        }
        // One quad's indices serve all 500 draws; each draw picks its own vertices through the
        // base vertex.
        const std::uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
        // 500 quads of 4 vertices at 36 bytes make 72000 bytes.
        const auto bytes = static_cast<std::uint32_t>(quads.size() * sizeof(Vertex));
        if (Failed(device->CreateVertexBuffer(bytes, Usage::WriteOnly, kFvf, Pool::Managed,
                                              vertices)) ||
            Failed(device->CreateIndexBuffer(sizeof(quad), Usage::WriteOnly, Format::Index16,
                                             Pool::Managed, indices))) {
            return false;
        }
        void* data = nullptr;
        vertices->Lock(0, 0, &data, 0);
        std::memcpy(data, quads.data(), bytes);
        vertices->Unlock();
        indices->Lock(0, 0, &data, 0);
        std::memcpy(data, quad, sizeof(quad));
        indices->Unlock();
        for (int t = 0; t < kTextures; ++t) {
            std::shared_ptr<Texture> texture;
            device->CreateTexture(64, 64, 0, 0, Format::A8R8G8B8, Pool::Managed, texture);
            textures.push_back(texture);
        }
        // Blocks the way the engine records them: material, fill, cull, depth, fog, lighting,
        // blending, texture factor, eight stages with their samplers.
        for (int b = 0; b < kBlocks; ++b) {
            // From here to EndStateBlock the state calls are recorded into a block, which Frame
            // later applies as a whole.
            device->BeginStateBlock();
            Material material{};
            material.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
            device->SetMaterial(material);
            device->SetRenderState(RenderState::FillMode, Fill::Solid);
            device->SetRenderState(RenderState::CullMode, Cull::None);
            device->SetRenderState(RenderState::ZEnable, 1);
            // Depth writing, lighting and blending depend on b, so neighbouring blocks always
            // differ at least in depth writing. Block 12, for example, has depth writing off,
            // lighting on and One/One blending. The pattern repeats after 12, so blocks 12 to 15
            // carry the same settings as blocks 0 to 3.
            device->SetRenderState(RenderState::ZWriteEnable, b % 2);
            device->SetRenderState(RenderState::FogEnable, 0);
            device->SetRenderState(RenderState::Lighting, b % 4 == 0 ? 1 : 0);
            device->SetRenderState(RenderState::Ambient, 0xFF808080u);
            device->SetRenderState(RenderState::SpecularEnable, 0);
            device->SetRenderState(RenderState::AlphaBlendEnable, 1);
            device->SetRenderState(RenderState::SrcBlend,
                                   b % 3 == 0 ? Blend::One : Blend::SrcAlpha);
            device->SetRenderState(RenderState::DestBlend,
                                   b % 3 == 0 ? Blend::One : Blend::InvSrcAlpha);
            device->SetRenderState(RenderState::TextureFactor, 0xFFFFFFFFu);
            for (std::uint32_t s = 0; s < 8; ++s) {
                // Only stage 0 combines anything. The other seven are disabled but still recorded
                // in full, so at 15 settings a stage each block carries 120 stage, sampler and
                // wrap settings.
                const bool used = s == 0;
                device->SetTextureStageState(s, TextureStageState::ColorOp,
                                             used ? TextureOp::Modulate : TextureOp::Disable);
                device->SetTextureStageState(s, TextureStageState::ColorArg1, TextureArg::Texture);
                device->SetTextureStageState(s, TextureStageState::ColorArg2, TextureArg::Diffuse);
                device->SetTextureStageState(s, TextureStageState::AlphaOp,
                                             used ? TextureOp::SelectArg2 : TextureOp::Disable);
                device->SetTextureStageState(s, TextureStageState::AlphaArg1, TextureArg::Texture);
                device->SetTextureStageState(s, TextureStageState::AlphaArg2, TextureArg::Diffuse);
                device->SetSamplerState(s, SamplerState::MinFilter, TextureFilter::Linear);
                device->SetSamplerState(s, SamplerState::MagFilter, TextureFilter::Linear);
                device->SetSamplerState(s, SamplerState::MipFilter, TextureFilter::Linear);
                device->SetSamplerState(s, SamplerState::MaxAnisotropy, 1);
                // The wrap states are numbered consecutively, so the stage number is the offset
                // from the first.
                device->SetRenderState(RenderState::Wrap0 + s, 0);
                device->SetTextureStageState(s, TextureStageState::TexCoordIndex, s);
                device->SetTextureStageState(s, TextureStageState::TextureTransformFlags, 0);
                device->SetSamplerState(s, SamplerState::AddressU, TextureAddress::Wrap);
                device->SetSamplerState(s, SamplerState::AddressV, TextureAddress::Wrap);
            }
            std::shared_ptr<StateBlock> block;
            // Ends the recording; the light, vertex format and buffers set after the loop go to
            // the device itself and belong to no block.
            device->EndStateBlock(block);
            blocks.push_back(block);
        }
        Light light{};
        light.type = LightType::Directional;
        light.diffuse = {1, 1, 1, 1};
        // Points along +z, straight against the quads' normals of -z, so the blocks with lighting
        // on light them fully.
        light.direction = {0, 0, 1};
        device->SetLight(0, light);
        device->LightEnable(0, true);
        // Format, stream and indices are bound once here. Frame never binds them again and depends
        // on them staying set.
        device->SetFVF(kFvf);
        device->SetStreamSource(0, vertices, 0, sizeof(Vertex));
        device->SetIndices(indices);
        return true;
    }

    void Frame() {
        device->Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        Matrix world = Matrix::Identity();
        for (int i = 0; i < kDraws; ++i) {
            // Since 8 divides 16, a block always meets the same texture: block 11 is always drawn
            // with texture 3. The block and the texture both change at every draw.
            blocks[static_cast<std::size_t>(i % kBlocks)]->Apply();
            device->SetTexture(0, textures[static_cast<std::size_t>(i % kTextures)]);
            // Moves each quad slightly along z, up to 0.0499 for the last, so no two draws of a
            // frame share a world matrix and the transform really changes every time.
            world.m[3][2] = 0.0001f * i;
            device->SetTransform(TransformType::World, world);
            // The base vertex i * 4 shifts the shared indices 0 to 3 to this quad: draw 10 uses
            // vertices 40 to 43.
            device->DrawIndexedPrimitive(PrimitiveType::TriangleList, i * 4, 0, 4, 0, 2);
        }
        device->EndScene();
        device->Present();
    }
};

void BM_DeviceFrame500Draws(benchmark::State& state) {
    Scene scene;
    if (!scene.Create()) {
        state.SkipWithError("no headless device");
        return;
    }
    scene.Frame(); // programs built once
    // Resetting after the warm-up frame keeps its program misses out of the hit rate, which then
    // describes only the timed frames.
    scene.device->ResetStatistics();
    // The process's CPU time includes the software rasteriser's threads; the calling thread's
    // own time is what the device and the GL driver's front end cost.
    double threadSeconds = 0.0;
    for (auto _ : state) {
        timespec start{};
        timespec end{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        scene.Frame();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        // The nanosecond part can be negative and still adds up correctly: from 1 s 900000000 ns
        // to 2 s 100000000 ns is 1 - 0.8 = 0.2 seconds.
        threadSeconds += static_cast<double>(end.tv_sec - start.tv_sec) +
                         static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
    }
    const DeviceStatistics s = scene.device->GetStatistics();
    // Counts the timed frames only, matching statistics that were reset after the warm-up, so the
    // divisions below give true per-frame figures.
    const double frames = static_cast<double>(state.iterations());
    const double lookups = static_cast<double>(s.programCacheHits + s.programCacheMisses);
    // Without any lookups the rate is reported as 0 instead of dividing by zero.
    state.counters["program_cache_hit_rate"] =
        lookups > 0 ? static_cast<double>(s.programCacheHits) / lookups : 0.0;
    state.counters["calling_thread_cpu_ms"] = threadSeconds * 1000.0 / frames;
    state.counters["draws_per_frame"] = static_cast<double>(s.draws) / frames;
    state.counters["gl_state_calls_per_frame"] = static_cast<double>(s.glStateChanges) / frames;
    state.counters["filtered_per_frame"] = static_cast<double>(s.filteredStateChanges) / frames;
}
BENCHMARK(BM_DeviceFrame500Draws)->Unit(benchmark::kMillisecond);

// The same frame drawn from memory, as sprite and text batches draw: every draw copies its quad
// into the device's streaming buffer.
void BM_DeviceFrame500DrawsFromMemory(benchmark::State& state) {
    Scene scene;
    if (!scene.Create()) {
        state.SkipWithError("no headless device");
        return;
    }
    // The quads are copied back out of the vertex buffer, so this benchmark draws the same
    // geometry as the one above.
    std::vector<Vertex> quads(static_cast<std::size_t>(kDraws) * 4);
    void* data = nullptr;
    scene.vertices->Lock(0, 0, &data, LockFlag::ReadOnly);
    std::memcpy(quads.data(), data, quads.size() * sizeof(Vertex));
    scene.vertices->Unlock();
    const std::uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    auto frame = [&] {
        Device& device = *scene.device;
        device.Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1.0f, 0);
        device.BeginScene();
        for (int i = 0; i < kDraws; ++i) {
            scene.blocks[static_cast<std::size_t>(i % kBlocks)]->Apply();
            device.SetTexture(0, scene.textures[static_cast<std::size_t>(i % kTextures)]);
            // The indices count from the pointer passed with them, so 0 to 3 name this draw's own
            // quad without a base vertex. Unlike Scene::Frame, no world transform is set between
            // draws, so the two benchmarks differ in more than where the vertices come from.
            device.DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 4, 2, quad,
                                          Format::Index16, &quads[static_cast<std::size_t>(i) * 4],
                                          sizeof(Vertex));
        }
        device.EndScene();
        device.Present();
    };
    // One frame outside the timed loop, so first-use costs such as building programs are not
    // measured.
    frame();
    for (auto _ : state) {
        frame();
    }
}
BENCHMARK(BM_DeviceFrame500DrawsFromMemory)->Unit(benchmark::kMillisecond);

} // namespace

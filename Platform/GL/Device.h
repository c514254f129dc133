#pragma once
// The graphics device: resources, fixed-function states, state blocks and drawing, in the numbers
// and conventions of the original fixed-function device (row vectors, left-handed, depth 0 to 1,
// pixel centres at integer coordinates, first row at the top), emulated on OpenGL 3.3 core.
// Create one with the functions of DeviceFactory.h.
#include <cstdint>
#include <memory>
#include <string>

#include "Generic/ResultCodes.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/DeviceTypes.h"

namespace Platform {

class DeviceImpl;
class Image;
class IndexBuffer;
class StateBlock;
class Surface;
class Texture;
class VertexBuffer;
class VertexDeclaration;

// Counters for benchmarks and diagnostics.
struct DeviceStatistics {
    std::uint64_t draws;
    std::uint64_t programCacheHits;     // draws whose generated program was already built
    std::uint64_t programCacheMisses;   // programs generated
    std::uint64_t glStateChanges;       // GL state calls actually made
    std::uint64_t filteredStateChanges; // redundant changes that never reached the GL
    std::uint64_t backBufferCopies;     // back buffer pixels copied into or out of a window
    std::uint64_t handovers;            // times drawn work went to the rasteriser mid-target
    std::uint64_t presents;             // frames presented
};

class Device {
public:
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Device loss: 0 when usable, DeviceResult::Lost while it cannot be used,
    // DeviceResult::NotReset once Reset can restore it.
    KResult TestCooperativeLevel();
    // Restores a device (or changes the back-buffer size). Every default-pool resource and every
    // state block is invalidated and must be created again; states return to their defaults.
    KResult Reset(PresentParameters& parameters);
    const PresentParameters& GetPresentParameters() const;

    KResult Clear(std::uint32_t rectCount, const Rect* rects, std::uint32_t flags,
                  std::uint32_t color, float z, std::uint32_t stencil);
    KResult BeginScene();
    KResult EndScene();
    // Shows the back buffer, scaled to the window (headless devices just finish the frame).
    KResult Present();

    KResult GetBackBuffer(std::uint32_t index, std::shared_ptr<Surface>& surface);
    KResult GetRenderTarget(std::uint32_t index, std::shared_ptr<Surface>& surface);
    // Target 0 must not be null; setting target 0 resets the viewport to the whole target.
    KResult SetRenderTarget(std::uint32_t index, const std::shared_ptr<Surface>& surface);
    KResult GetDepthStencilSurface(std::shared_ptr<Surface>& surface);
    KResult SetDepthStencilSurface(const std::shared_ptr<Surface>& surface);
    // Copies (and scales, and resolves a multisampled source) between render-target surfaces;
    // null rectangles mean the whole surface. filter is a TextureFilter value.
    KResult StretchRect(const std::shared_ptr<Surface>& source, const Rect* sourceRect,
                        const std::shared_ptr<Surface>& dest, const Rect* destRect,
                        std::uint32_t filter);

    KResult CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                          std::uint32_t usage, std::uint32_t format, std::uint32_t pool,
                          std::shared_ptr<Texture>& texture);
    KResult CreateRenderTarget(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                               std::uint32_t multiSample, std::uint32_t multiSampleQuality,
                               bool lockable, std::shared_ptr<Surface>& surface);
    KResult CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height,
                                      std::uint32_t format, std::uint32_t multiSample,
                                      std::uint32_t multiSampleQuality,
                                      std::shared_ptr<Surface>& surface);
    KResult CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                               std::uint32_t pool, std::shared_ptr<VertexBuffer>& buffer);
    KResult CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t format,
                              std::uint32_t pool, std::shared_ptr<IndexBuffer>& buffer);
    // elements ends with DeclEnd().
    KResult CreateVertexDeclaration(const VertexElement* elements,
                                    std::shared_ptr<VertexDeclaration>& declaration);
    // A managed texture from a TGA or PNG file with its full mip chain; backslashes in the path
    // are taken as folder separators. A missing, corrupt or truncated file gives
    // DeviceResult::InvalidData (E_FAIL when it cannot be opened) and no texture.
    KResult CreateTextureFromFile(const std::string& path, std::shared_ptr<Texture>& texture,
                                  ImageInfo* info);
    KResult CreateTextureFromFileInMemory(const void* data, std::size_t size,
                                          std::shared_ptr<Texture>& texture, ImageInfo* info);

    KResult SetRenderState(std::uint32_t state, std::uint32_t value);
    KResult GetRenderState(std::uint32_t state, std::uint32_t& value) const;
    KResult SetSamplerState(std::uint32_t sampler, std::uint32_t type, std::uint32_t value);
    KResult GetSamplerState(std::uint32_t sampler, std::uint32_t type, std::uint32_t& value) const;
    KResult SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value);
    KResult GetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                 std::uint32_t& value) const;
    // Null unbinds the stage.
    KResult SetTexture(std::uint32_t stage, const std::shared_ptr<Texture>& texture);
    KResult GetTexture(std::uint32_t stage, std::shared_ptr<Texture>& texture) const;
    KResult SetTransform(std::uint32_t type, const Matrix& matrix);
    KResult GetTransform(std::uint32_t type, Matrix& matrix) const;
    KResult SetMaterial(const Material& material);
    KResult GetMaterial(Material& material) const;
    KResult SetLight(std::uint32_t index, const Light& light);
    KResult GetLight(std::uint32_t index, Light& light) const;
    KResult LightEnable(std::uint32_t index, bool enable);
    KResult GetLightEnable(std::uint32_t index, bool& enable) const;
    KResult SetViewport(const Viewport& viewport);
    KResult GetViewport(Viewport& viewport) const;

    // While recording, the setters above go into the block instead of the device.
    KResult BeginStateBlock();
    KResult EndStateBlock(std::shared_ptr<StateBlock>& block);

    KResult SetStreamSource(std::uint32_t stream, const std::shared_ptr<VertexBuffer>& buffer,
                            std::uint32_t offset, std::uint32_t stride);
    KResult SetIndices(const std::shared_ptr<IndexBuffer>& buffer);
    KResult SetFVF(std::uint32_t fvf);
    KResult GetFVF(std::uint32_t& fvf) const;
    // Null returns to the vertex format code.
    KResult SetVertexDeclaration(const std::shared_ptr<VertexDeclaration>& declaration);

    KResult DrawPrimitive(std::uint32_t type, std::uint32_t startVertex,
                          std::uint32_t primitiveCount);
    // Indices are relative to baseVertex; minIndex and vertexCount bound the vertices used.
    KResult DrawIndexedPrimitive(std::uint32_t type, std::int32_t baseVertex,
                                 std::uint32_t minIndex, std::uint32_t vertexCount,
                                 std::uint32_t startIndex, std::uint32_t primitiveCount);
    // Draws from memory; the stream source and indices are unset afterwards.
    KResult DrawPrimitiveUP(std::uint32_t type, std::uint32_t primitiveCount, const void* vertices,
                            std::uint32_t stride);
    KResult DrawIndexedPrimitiveUP(std::uint32_t type, std::uint32_t minIndex,
                                   std::uint32_t vertexCount, std::uint32_t primitiveCount,
                                   const void* indices, std::uint32_t indexFormat,
                                   const void* vertices, std::uint32_t stride);

    KResult GetDeviceCaps(Caps& caps) const;

    // Read-back of a render-target surface (null: the back buffer) into RGBA8, top row first.
    KResult ReadRenderTarget(const std::shared_ptr<Surface>& surface, Image& image);
    // The same read of the back buffer in two steps, so that the copy runs while the next frame
    // is drawn: Queue starts it into pixel buffer `slot` (0 or 1) and returns at once; Take waits
    // for it and fills `image`. InvalidCall for a slot with nothing queued.
    static constexpr std::uint32_t kReadSlots = 2;
    KResult QueueBackBufferRead(std::uint32_t slot);
    KResult TakeBackBufferRead(std::uint32_t slot, Image& image);

    // A GL program of the platform's effect files drawn instead of the generated fixed-function
    // one (0 returns to it). Vertex attributes come at the locations of ShaderInterface.h; stage i
    // is texture unit i with its sampler states; blend, depth, cull and fill states apply.
    KResult SetShaderProgram(unsigned int program);
    // Tells the device that a program set through SetShaderProgram is about to be deleted, so
    // that a later program given the same name is looked at afresh.
    void ForgetShaderProgram(unsigned int program);

    // Test hook: the device reports lost for lostPolls calls of TestCooperativeLevel, then
    // needs-reset until Reset.
    void ForceDeviceLoss(std::uint32_t lostPolls = 1);

    DeviceStatistics GetStatistics() const;
    void ResetStatistics();
    // While on, every draw runs its program's vertex stage with a fragment stage that writes a
    // constant colour: what the frame costs without its shading, for benchmarks.
    void SetConstantFragments(bool on);
    // Whether large geometry is handed to the rasteriser in parts while a target is drawn (on
    // by default on llvmpipe, where that pays, see RasteriserHandover); off draws every target
    // in one go.
    void SetWorkHandover(bool on);
    bool GetWorkHandover() const;

    DeviceImpl& GetImpl() { return *m_impl; }

private:
    friend class DeviceImpl;
    explicit Device(std::unique_ptr<DeviceImpl> impl);
    std::unique_ptr<DeviceImpl> m_impl;
};

} // namespace Platform

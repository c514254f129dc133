#pragma once
// The device's implementation on OpenGL 3.3 core, or on WebGL 2 (see GLProfile.h). Internal to the
// platform layer: the engine sees only Device.h. The platform's other back ends (effects, text) may
// reach it through Device::GetImpl() for what only the GL can do.
#include "Platform/GL/GLApi.h"
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Platform/GL/Device.h"
#include "Platform/GL/FixedFunction.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLProfile.h"
#include "Platform/GL/GLState.h"
#include "Platform/GL/RasteriserHandover.h"

namespace Platform {

// References and pointers are enough for these three here. A member or inline code that needs
// their contents would need the full definition.
class GpuBuffer;
class Resource;
struct FormatInfo;

// The types match the parameters of glVertexAttribPointer. The stride is missing because it
// belongs to the bound stream, not to the layout. A four-byte colour read as 0 to 1, for example,
// is size 4, GL_UNSIGNED_BYTE, normalized true. No field has a default, so a local variable needs
// braces to start out disabled.
struct VertexAttribute {
    bool enabled;
    GLint size;
    GLenum type;
    GLboolean normalized;
    std::uint32_t offset;
};

// Where the vertex inputs come from within one vertex, and what kind of vertex it is.
struct VertexLayout {
    // The braces zero all twelve entries, so an input that a layout does not mention stays
    // disabled.
    std::array<VertexAttribute, 12> attributes{};
    bool pretransformed = false;
    bool hasNormal = false;
    bool hasDiffuse = false;
    bool hasSpecular = false;
    std::uint8_t texSetDims[8] = {};
    std::uint32_t size = 0; // bytes of a vertex the layout describes
};

// Both ways of describing a vertex, the packed code and the element list, end in the same
// VertexLayout, so code that consumes a layout need not know which one was set.
VertexLayout LayoutFromFvf(std::uint32_t fvf);
VertexLayout LayoutFromDeclaration(const std::vector<VertexElement>& elements);

class DeviceImpl {
public:
    static KResult Create(std::unique_ptr<GLContext> context, std::uint32_t deviceType,
                          const PresentParameters& parameters, std::unique_ptr<Device>& device);
    DeviceImpl(std::unique_ptr<GLContext> context, std::uint32_t deviceType);
    ~DeviceImpl();
    // Lets go of the bound textures, streams, targets and the back buffer, whose releases call
    // back into the device; Device's destructor calls it while the device can still be reached.
    void ReleaseHeldObjects();
    DeviceImpl(const DeviceImpl&) = delete;
    DeviceImpl& operator=(const DeviceImpl&) = delete;

    // The operations of Device, one for one.
    KResult TestCooperativeLevel();
    KResult Reset(PresentParameters& parameters);
    const PresentParameters& GetPresentParameters() const { return m_parameters; }
    KResult Clear(std::uint32_t rectCount, const Rect* rects, std::uint32_t flags,
                  std::uint32_t color, float z, std::uint32_t stencil);
    KResult BeginScene();
    KResult EndScene();
    KResult Present();
    KResult GetBackBuffer(std::uint32_t index, std::shared_ptr<Surface>& surface);
    KResult GetRenderTarget(std::uint32_t index, std::shared_ptr<Surface>& surface);
    KResult SetRenderTarget(std::uint32_t index, const std::shared_ptr<Surface>& surface);
    KResult GetDepthStencilSurface(std::shared_ptr<Surface>& surface);
    KResult SetDepthStencilSurface(const std::shared_ptr<Surface>& surface);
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
    KResult StoreBuffer(GpuBuffer& buffer);
    KResult CreateVertexDeclaration(const VertexElement* elements,
                                    std::shared_ptr<VertexDeclaration>& declaration);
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
    KResult BeginStateBlock();
    KResult EndStateBlock(std::shared_ptr<StateBlock>& block);
    KResult ApplyStateBlock(const StateBlock& block);
    KResult SetStreamSource(std::uint32_t stream, const std::shared_ptr<VertexBuffer>& buffer,
                            std::uint32_t offset, std::uint32_t stride);
    KResult SetIndices(const std::shared_ptr<IndexBuffer>& buffer);
    KResult SetFVF(std::uint32_t fvf);
    KResult GetFVF(std::uint32_t& fvf) const;
    KResult SetVertexDeclaration(const std::shared_ptr<VertexDeclaration>& declaration);
    KResult DrawPrimitive(std::uint32_t type, std::uint32_t startVertex,
                          std::uint32_t primitiveCount);
    KResult DrawIndexedPrimitive(std::uint32_t type, std::int32_t baseVertex,
                                 std::uint32_t minIndex, std::uint32_t vertexCount,
                                 std::uint32_t startIndex, std::uint32_t primitiveCount);
    KResult DrawPrimitiveUP(std::uint32_t type, std::uint32_t primitiveCount, const void* vertices,
                            std::uint32_t stride);
    KResult DrawIndexedPrimitiveUP(std::uint32_t type, std::uint32_t minIndex,
                                   std::uint32_t vertexCount, std::uint32_t primitiveCount,
                                   const void* indices, std::uint32_t indexFormat,
                                   const void* vertices, std::uint32_t stride);
    KResult GetDeviceCaps(Caps& caps) const;
    KResult ReadRenderTarget(const std::shared_ptr<Surface>& surface, Image& image);
    KResult QueueBackBufferRead(std::uint32_t slot);
    KResult TakeBackBufferRead(std::uint32_t slot, Image& image);
    KResult SetShaderProgram(unsigned int program);
    void ForgetShaderProgram(unsigned int program);
    void ForceDeviceLoss(std::uint32_t lostPolls);
    std::uint64_t PresentCount() const { return m_presents; }
    // Lets the dynamic buffers not written in the last frames give up their memory copies.
    void DropIdleBufferCopies();
    DeviceStatistics GetStatistics() const;
    void ResetStatistics();
    void SetConstantFragments(bool on);
    void SetWorkHandover(bool on) { m_handover.SetEnabled(on); }
    bool GetWorkHandover() const { return m_handover.IsEnabled(); }

    // Services for resources and the platform's other back ends.
    // Several devices may live in one process: each call makes its own context current first.
    void EnsureCurrent();
    GLState& State() { return m_gl; }
    const GLProfile& Profile() const { return m_profile; }
    // Call after touching GL state outside the device: the filter forgets what it knew.
    void InvalidateGLStateCache();
    void Register(Resource* resource);
    void Unregister(Resource* resource);
    // A deleted GL object leaves no stale binding or framebuffer behind.
    void ForgetTexture(GLuint name);
    void ForgetRenderbuffer(GLuint name);
    void ForgetBuffer(GLuint name);
    // Bytes [offset, offset + size) of a GL buffer into data.
    void ReadBuffer(GLuint buffer, std::uint32_t offset, std::uint32_t size, void* data);
    // Uploads bytes into a GL buffer object; orphan replaces the whole storage first. WebGL 2
    // keeps a buffer that holds indices to that use alone, so they say which they hold.
    void UploadBuffer(GLuint buffer, std::uint32_t length, std::uint32_t offset, std::uint32_t size,
                      const void* data, bool orphan, bool dynamic, bool indices);
    // Texture storage, level by level, all starting transparent black.
    GLuint CreateTextureStorage(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                const FormatInfo& format, bool renderTarget);
    void UploadTextureRect(GLuint texture, std::uint32_t level, const FormatInfo& format,
                           const Rect& rect, std::uint32_t rowLength, const void* pixels);
    void ReadTextureLevel(GLuint texture, std::uint32_t level, std::uint32_t width,
                          std::uint32_t height, const FormatInfo& format, void* pixels);

private:
    // A stand-alone surface in a renderbuffer: colour, or depth and stencil. The format has to be
    // of that kind and the size within the device's limits.
    KResult CreateRenderBufferSurface(std::uint32_t width, std::uint32_t height,
                                      std::uint32_t format, std::uint32_t multiSample,
                                      std::uint32_t multiSampleQuality, bool depth,
                                      std::shared_ptr<Surface>& surface);
    struct Attachment {
        GLenum kind = 0; // 0, GL_TEXTURE_2D or GL_RENDERBUFFER
        GLuint name = 0;
        GLint level = 0;
        bool operator==(const Attachment&) const = default;
    };
    struct FramebufferKey {
        std::array<Attachment, MaxRenderTargets> color{};
        Attachment depth{};
        GLenum depthPoint = 0;
        bool operator==(const FramebufferKey&) const = default;
    };
    struct Framebuffer {
        FramebufferKey key;
        GLuint name;
        std::uint32_t drawBuffers; // bit i: colour attachment i is drawn to
    };
    enum class Loss { None, Lost, NotReset };

    KResult Initialise(Device* owner, const PresentParameters& parameters);
    KResult CreateSwapChain();
    void ReleaseSwapChain();
    void ResetStates();
    void QueryCaps();
    static Attachment AttachmentOf(const Surface* surface);
    bool CanDrawInto(const FormatInfo& format) const;
    GLuint GetFramebuffer(const FramebufferKey& key);
    void ForgetFramebuffersWith(GLenum kind, GLuint name);
    bool BindTargets();
    // The colour attachments of the bound targets' framebuffer that draws and clears reach (bit
    // i: attachment i). The WebGL 2 profile's stand-in for colour masks per target.
    void SelectDrawBuffers(std::uint32_t targets);
    // Which targets the next draws write, and whether in two passes (DeviceImplDrawCalls.cpp).
    void ChooseDrawBuffers(std::uint32_t gbuffer);
    // The back buffer in the window's own framebuffer (see DeviceImplWindow.cpp).
    void LearnWhatTheWindowHolds();
    // Whether the back buffer's format and samples let the window hold it (checked at each reset).
    bool BackBufferSuitsWindow() const;
    // Where the next frame is drawn: the window when its drawable has the back buffer's size.
    void ChooseBackBufferHome();
    // Copies what the window holds into the back buffer's renderbuffer, where the frame and the
    // frames after it go on until the next reset.
    void MoveBackBufferOutOfWindow();
    bool WindowCanTakeTargets() const;
    void BindWindowAsTarget();
    // The GL's first row of a band of rows counted from the top of the bound target.
    int GLRowOf(std::int64_t top, std::int64_t height) const;
    bool DrawNeedsWhatTheWindowLacks() const;
    // A clear of an area of the depth surface, rows from the top.
    struct DepthClear {
        Rect area{};
        bool depth = false;
        bool stencil = false;
        float z = 1.0f;
        std::uint32_t stencilValue = 0;
    };
    // Clears the area in the depth surface of the bound framebuffer.
    void ClearDepthArea(const DepthClear& clear);
    // A clear of a depth surface while the window is drawn into, kept until the surface is next
    // attached to a framebuffer.
    struct DeferredDepthClear {
        std::weak_ptr<Surface> surface;
        DepthClear clear;
    };
    void DeferDepthClear(const DeferredDepthClear& clear);
    // Runs the deferred clears of the depth surface just attached to the bound framebuffer.
    void ApplyDeferredDepthClears(const Surface* depth);
    // Runs every deferred clear now, each surface on its own.
    void RunDeferredDepthClears();
    static GLenum DepthAttachmentPoint(const Surface& depth);
    // Waits for a clear made while creating a target (see the definition).
    void SettleCreationClear();
    void ClearTextureLevel(GLuint texture, GLint level);
    bool IsLost() const { return m_loss != Loss::None; }

    // Drawing.
    KResult PrepareDraw();
    void ApplyRasterState();
    void ApplySamplers(std::uint32_t stages);
    void UpdateDerived();
    void UploadUniforms(ShaderProgram& program);
    void BuildKey(FixedFunctionKey& key);
    void SetAttributes(GLuint buffer, std::uint32_t offset, std::uint32_t stride);
    // One draw as the GL is to receive it (see DeviceImplDrawCalls.cpp).
    struct DrawCall {
        GLenum mode;
        std::uint32_t count;
        GLuint vertexBuffer;
        std::uint32_t vertexOffset;
        std::uint32_t stride;
        std::uint32_t first = 0; // of the vertices, without indices
        GLuint indexBuffer = 0;  // 0: no indices
        std::uint32_t indexSize = 0;
        std::uint32_t indexOffset = 0; // bytes into the index buffer
        // The draw's first index in memory, where the buffer keeps a copy (always in the WebGL 2
        // profile) or the indices come from memory.
        const std::uint8_t* indexCopy = nullptr;
        std::int32_t baseVertex = 0;
    };
    void Issue(const DrawCall& call);
    void IssueOnce(const DrawCall& call);
    void IssueAsWebGl2(const DrawCall& call);
    void IssueEdges(const DrawCall& call);
    void IssueRebased(const DrawCall& call, const std::vector<std::uint32_t>& indices, GLenum mode);
    // The index a draw's n-th vertex reads, base vertex included.
    static std::int64_t IndexOf(const DrawCall& call, std::uint32_t n);
    std::vector<std::uint32_t> m_rewrittenIndices;
    std::uint32_t StreamWrite(GLuint buffer, std::uint32_t& capacity, std::uint32_t& position,
                              const void* data, std::uint32_t size, std::uint32_t alignment);
    void OnRenderStateChanged(std::uint32_t state);
    KResult ResolveForRead(const Surface& surface, GLuint& framebuffer, GLuint& temporary);
    // Binds a buffer for bytes to be written into it; the target it is bound to.
    GLenum BindForUpload(GLuint buffer, bool indices);
    // glReadPixels of the whole surface as RGBA8 into destination, or into the bound pixel pack
    // buffer at that offset.
    KResult ReadPixelsOf(const Surface* target, void* destination);
    static void ApplyReadSwizzle(std::uint32_t format, Image& image);
    void ReadTextureLevelThroughFramebuffer(GLuint texture, std::uint32_t level,
                                            std::uint32_t width, std::uint32_t height,
                                            const FormatInfo& format, void* pixels);

    // Recording into a state block.
    template <typename Fill>
    void Record(std::uint8_t op, std::uint32_t a, std::uint32_t b, Fill fill);

    std::unique_ptr<GLContext> m_context;
    Device* m_owner = nullptr;
    std::uint32_t m_deviceType;
    PresentParameters m_parameters{};
    Caps m_caps{};
    GLProfile m_profile;
    GLState m_gl;
    FixedFunctionCache m_programs;
    std::vector<Resource*> m_resources;
    std::vector<Framebuffer> m_framebuffers;

    // Device state in the original numbers.
    std::array<std::uint32_t, RenderState::Count> m_renderStates{};
    std::uint32_t m_samplerStates[MaxTextureStages][SamplerState::Count] = {};
    std::uint32_t m_stageStates[MaxTextureStages][TextureStageState::Count] = {};
    Matrix m_world = Matrix::Identity();
    Matrix m_view = Matrix::Identity();
    Matrix m_projection = Matrix::Identity();
    std::array<Matrix, MaxTextureStages> m_textureMatrices{};
    Material m_material{};
    std::array<Light, MaxLights> m_lights{};
    // Kept apart from the light itself, so a light that is switched off keeps its parameters.
    std::array<bool, MaxLights> m_lightEnabled{};
    Viewport m_viewport{};
    std::array<std::shared_ptr<Texture>, MaxTextureStages> m_textures;
    std::shared_ptr<VertexBuffer> m_stream;
    std::uint32_t m_streamOffset = 0;
    std::uint32_t m_streamStride = 0;
    std::shared_ptr<IndexBuffer> m_indices;
    std::uint32_t m_fvf = 0;
    std::shared_ptr<VertexDeclaration> m_declaration;
    std::array<std::shared_ptr<Surface>, MaxRenderTargets> m_targets;
    std::shared_ptr<Surface> m_depthStencil;
    // Held separately from m_targets, as is m_autoDepth from m_depthStencil, so the device's own
    // surfaces survive while others are bound.
    std::shared_ptr<Surface> m_backBuffer;
    std::shared_ptr<Surface> m_autoDepth;
    std::shared_ptr<StateBlock> m_recording;
    GLuint m_userProgram = 0;
    // Holding programs by unique_ptr keeps their addresses fixed when the vector grows, so a bare
    // pointer such as m_program stays valid.
    std::vector<std::unique_ptr<ShaderProgram>> m_userPrograms;

    // What changed since the last draw.
    bool m_keyDirty = true;
    bool m_rasterDirty = true;
    bool m_targetsDirty = true;
    bool m_layoutDirty = true;
    bool m_derivedDirty = true;
    std::uint32_t m_samplersDirty = 0xFF;
    std::array<std::uint64_t, GroupCount> m_versions{};
    std::uint32_t m_gbufferMask = 0xFFFFFFFFu; // colour masks of targets 1 to 3 last applied
    // The WebGL 2 profile's choice for those targets: which are drawn to, with what mask, and
    // whether a blended draw goes in two passes.
    GLuint m_targetFramebuffer = 0;
    std::uint32_t m_gbufferTargets = 1;
    std::uint32_t m_gbufferColorMask = 15;
    bool m_splitTargets = false;

    // Derived per change, not per draw.
    VertexLayout m_layout;
    ShaderProgram* m_program = nullptr;
    // The constant-colour stand-ins of the programs drawn with while they are on, by program.
    bool m_constantFragments = false;
    std::unordered_map<const ShaderProgram*, std::unique_ptr<ShaderProgram>> m_constantPrograms;
    ShaderProgram* ConstantFragmentProgram(const ShaderProgram& program, bool user);
    std::array<std::uint8_t, MaxLights> m_activeLights{};
    std::uint32_t m_activeLightCount = 0;
    std::uint32_t m_stageCount = 0;
    float m_worldView[16] = {};
    float m_worldViewProj[16] = {};
    float m_normalMatrix[9] = {};
    std::uint32_t m_targetWidth = 0;
    std::uint32_t m_targetHeight = 0;
    std::uint32_t m_targetCount = 1;
    bool m_depthAttached = false;
    // The back buffer's home: the window (this frame's draws into it go there) or its renderbuffer.
    bool m_windowCanHoldBackBuffer = false;
    bool m_windowKeepsAlpha = false;
    GLenum m_windowBuffer = GL_BACK; // the window's buffer that draws go to
    bool m_backBufferInWindow = false;
    bool m_backBufferStaysOut = true; // until the next reset
    bool m_windowBound = false;
    // The window is bound and a depth surface is set that it cannot attach.
    bool m_depthBesideWindow = false;
    std::uint64_t m_backBufferCopies = 0;
    std::array<DeferredDepthClear, 8> m_deferredDepthClears{};
    std::size_t m_deferredDepthClearCount = 0;

    // Attribute pointers last set.
    GLuint m_attributeBuffer = 0xFFFFFFFFu;
    std::uint32_t m_attributeOffset = 0;
    std::uint32_t m_attributeStride = 0;
    // Starts at the highest value while m_layoutVersion starts at 0, so the first comparison fails
    // and the pointers get set. Comparing one number also saves comparing twelve attributes.
    std::uint64_t m_attributeLayoutVersion = ~0ull;
    std::uint64_t m_layoutVersion = 0;

    // GL objects of the device itself.
    GLuint m_vao = 0;
    std::array<GLuint, MaxTextureStages> m_samplers{};
    GLuint m_whiteTexture = 0;
    GLuint m_scratchFramebuffer = 0;
    // Pixel buffers of the queued back-buffer reads.
    struct PackBuffer {
        GLuint name = 0;
        std::size_t bytes = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t format = 0;
        bool queued = false;
        // The WebGL 2 profile maps no buffer: it reads at once, into memory.
        std::vector<std::uint8_t> pixels;
    };
    std::array<PackBuffer, 2> m_readBuffers{};
    GLuint m_streamVertices = 0;
    GLuint m_streamIndices = 0;
    std::uint32_t m_streamVertexCapacity = 0;
    std::uint32_t m_streamVertexPosition = 0;
    std::uint32_t m_streamIndexCapacity = 0;
    std::uint32_t m_streamIndexPosition = 0;

    Loss m_loss = Loss::None;
    std::uint32_t m_lostPolls = 0;
    std::uint64_t m_presents = 0; // frames presented, for buffers to tell a rewrite every frame
    std::uint64_t m_presentsAtStatisticsReset = 0;
    bool m_inScene = false;

    void CountDrawn(std::uint32_t elements);
    RasteriserHandover m_handover;

    std::uint64_t m_draws = 0;
    std::uint64_t m_programHits = 0;
    std::uint64_t m_programMisses = 0;
};

} // namespace Platform

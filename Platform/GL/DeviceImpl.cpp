// The device's life cycle, its targets, clearing, copies, presentation, read-back and loss.
#include "Platform/GL/DeviceImpl.h"

#include <algorithm>
#include <cstring>

#include "Platform/GL/FormatConversion.h"
#include "Platform/GL/FormatTable.h"
#include "Platform/GL/Image.h"
#include "Platform/GL/IndexBuffer.h"
#include "Platform/GL/PresentArea.h"
#include "Platform/GL/StateBlock.h"
#include "Platform/GL/Surface.h"
#include "Platform/GL/Texture.h"
#include "Platform/GL/VertexBuffer.h"
#include "Platform/GL/VertexDeclaration.h"

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
// Both names share one guard: a GL header that already has the first is taken to have the second
// as well. QueryCaps uses the maximum only when the profile reports anisotropic filtering.
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace Platform {

// Creation runs in two stages, because Initialise needs the Device that owns this object: the
// constructor stores the context and type, and Initialise makes the GL calls. The caller's pointer
// is emptied first and filled only on success. On failure the half-made Device is destroyed as
// this function returns. A null context, from a context function that could not make one, gives
// NotAvailable.
KResult DeviceImpl::Create(std::unique_ptr<GLContext> context, std::uint32_t deviceType,
                           const PresentParameters& parameters, std::unique_ptr<Device>& device) {
    device.reset();
    if (!context) {
        return DeviceResult::NotAvailable;
    }
    auto impl = std::make_unique<DeviceImpl>(std::move(context), deviceType);
    // The plain pointer is taken before ownership moves into the Device. It stays good because the
    // Device keeps the same object on the heap.
    DeviceImpl* raw = impl.get();
    std::unique_ptr<Device> created(new Device(std::move(impl)));
    const KResult result = raw->Initialise(created.get(), parameters);
    if (Failed(result)) {
        return result;
    }
    device = std::move(created);
    return S_OK;
}

namespace {
// The device whose context this thread has current, so that switching costs one call.
thread_local DeviceImpl* t_current = nullptr;
} // namespace

namespace {

// Errors left by earlier calls are dropped so that the next check sees only its own.
void ClearGLErrors() {
    // glGetError hands out one recorded error per call, so it is called until none is left. The
    // limit of 16 ends the loop even where the GL keeps reporting errors, as it can without a
    // usable context.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Whether a creation failed; out of memory is the one failure left once arguments are checked.
bool CreationFailed() {
    // The answer covers the GL calls made since ClearGLErrors, so a creation calls that first and
    // this last. The loop reads on after the first error, so that none is left to be blamed on the
    // next creation.
    bool failed = false;
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
        failed = true;
    }
    return failed;
}

// A stand-alone surface's GL storage: a renderbuffer of its size with as many samples as its
// multisample type asks for (non-maskable as 4), up to what the GL offers.
GLuint MakeRenderBuffer(GLenum internalFormat, std::uint32_t multiSample, std::uint32_t width,
                        std::uint32_t height) {
    // The multisample type's value is itself the sample count. With a GL maximum of 4, a type of 8
    // is stored with 4 samples and a type of 2 with 2. Type None gives 0 samples, which is
    // ordinary single-sampled storage.
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    const GLint wanted =
        multiSample == MultisampleType::NonMaskable ? 4 : static_cast<GLint>(multiSample);
    const GLint samples =
        multiSample == MultisampleType::None ? 0 : std::min<GLint>(wanted, maxSamples);
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat,
                                     static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

} // namespace

// Compares this device with the one last made current on this thread and switches contexts only
// when they differ. GL calls reach whichever context is current, so a method that may be entered
// from outside calls this before its first one. A context made current by other means is not
// noticed here, which is why Initialise clears t_current first.
void DeviceImpl::EnsureCurrent() {
    if (t_current != this) {
        m_context->MakeCurrent();
        t_current = this;
    }
}

DeviceImpl::DeviceImpl(std::unique_ptr<GLContext> context, std::uint32_t deviceType)
    : m_context(std::move(context)), m_deviceType(deviceType) {}

// Drops the device's own references while its context is current, because letting go of the last
// reference to a resource may delete GL objects.
void DeviceImpl::ReleaseHeldObjects() {
    EnsureCurrent();
    m_recording.reset();
    m_textures = {};
    m_stream.reset();
    m_indices.reset();
    m_declaration.reset();
    m_targets = {};
    m_depthStencil.reset();
    m_backBuffer.reset();
    m_autoDepth.reset();
}

// The order matters: references go first, then the resources that others still hold are
// invalidated, then the device's own GL objects are deleted. All of this needs the context, which
// is a member and so outlives the body of the destructor.
DeviceImpl::~DeviceImpl() {
    ReleaseHeldObjects();
    // Whatever the engine still holds dies here; its handles stay safe to release later.
    const std::vector<Resource*> remaining = m_resources;
    // The loop walks a copy of the list, so that a resource may unregister itself while it is
    // being invalidated without upsetting the iteration.
    for (Resource* resource : remaining) {
        resource->Invalidate();
    }
    m_resources.clear();
    // A name of 0 means the slot never got a pixel buffer. That is the normal case off the desktop
    // profile, where QueueBackBufferRead keeps the pixels in ordinary memory.
    for (PackBuffer& buffer : m_readBuffers) {
        if (buffer.name != 0) {
            glDeleteBuffers(1, &buffer.name);
        }
    }
    m_constantPrograms.clear();
    m_programs.Clear();
    m_userPrograms.clear();
    for (const Framebuffer& framebuffer : m_framebuffers) {
        glDeleteFramebuffers(1, &framebuffer.name);
    }
    glDeleteFramebuffers(1, &m_scratchFramebuffer);
    glDeleteSamplers(static_cast<GLsizei>(m_samplers.size()), m_samplers.data());
    glDeleteTextures(1, &m_whiteTexture);
    glDeleteBuffers(1, &m_streamVertices);
    glDeleteBuffers(1, &m_streamIndices);
    glDeleteVertexArrays(1, &m_vao);
    m_handover.Release();
    // Clearing this keeps a later device that happens to be allocated at the same address from
    // being taken for the current one.
    t_current = nullptr;
}

// Brings a fresh context to a usable state: version check, profile, limits, then the GL objects
// that live as long as the device, and last a Reset that makes the back buffer. The limits must be
// known before Reset, because surface creation checks its sizes against them.
KResult DeviceImpl::Initialise(Device* owner, const PresentParameters& parameters) {
    m_owner = owner;
    // Creating the context may have changed which one is current on this thread, so the remembered
    // device is dropped and EnsureCurrent is made to switch for real.
    t_current = nullptr;
    EnsureCurrent();
#ifndef __EMSCRIPTEN__
    // The version comes as ten times the major number plus the minor one: 33 is desktop GL 3.3 and
    // 30 is GLES 3.0. Anything lower ends creation with NotAvailable.
    if (epoxy_is_desktop_gl() ? epoxy_gl_version() < 33 : epoxy_gl_version() < 30) {
        return DeviceResult::NotAvailable;
    }
#endif
    m_profile = GLProfile::OfCurrentContext();
    m_gl.SetDesktop(m_profile.Desktop());
    // The state cache skips changes it believes redundant, so it must start by believing nothing
    // about this context. Otherwise a needed first call could be filtered out.
    m_gl.Invalidate();
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // WebGL 2 waits on no fence (its client waits must not block), so the WebGL 2 profile hands
    // no work over mid-target.
    m_handover.SetEnabled(m_profile.Desktop() && renderer != nullptr &&
                          std::strstr(renderer, "llvmpipe") != nullptr);
    // Fills the limits that texture, surface and render-target calls are checked against, so it
    // comes before the first of them.
    QueryCaps();
    LearnWhatTheWindowHolds();

    // A core profile draws nothing without a vertex array bound. The device makes one here, keeps
    // it for life and binds it again in InvalidateGLStateCache.
    glGenVertexArrays(1, &m_vao);
    m_gl.BindVertexArray(m_vao);
    glGenSamplers(static_cast<GLsizei>(m_samplers.size()), m_samplers.data());
    glGenFramebuffers(1, &m_scratchFramebuffer);
    glGenBuffers(1, &m_streamVertices);
    glGenBuffers(1, &m_streamIndices);
    // What a stage without a texture reads: opaque white, so that untextured geometry drawn with
    // the default stage (texture times diffuse) shows its vertex colours.
    glGenTextures(1, &m_whiteTexture);
    // Unit 15 is where the device binds textures to create, fill or read them, so this work leaves
    // the units that the texture stages draw from alone.
    m_gl.BindTexture(15, m_whiteTexture);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    // Rows are packed without padding. A row of three 2-byte pixels is 6 bytes, but GL's default
    // alignment of 4 would step 8 bytes to the next row and shear the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The texture has a single level. Without this limit GL would expect a full mip chain whenever
    // a sampler asks for mipmaps, and would treat the texture as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Inputs a vertex lacks: white diffuse, black specular.
    glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
    glVertexAttrib4f(3, 0.0f, 0.0f, 0.0f, 0.0f);
    glCullFace(GL_BACK);
    // GL starts with dithering on, which may alter the colours written to targets with few bits
    // per channel.
    glDisable(GL_DITHER);

    // Reset writes the sizes and formats it chose back into its argument. The copy keeps the
    // caller's const parameters untouched; the final values can be read from GetPresentParameters.
    PresentParameters copy = parameters;
    return Reset(copy);
}

// Mixes limits asked of the GL, such as texture size, anisotropy and point size, with fixed
// answers of this emulation, such as one vertex stream and shader version 3.0. The structure is
// zeroed first, so a field not set here reads as 0.
void DeviceImpl::QueryCaps() {
    GLint value = 0;
    m_caps = Caps{};
    m_caps.deviceType = m_deviceType;
    m_caps.devCaps = DevCaps::HwTransformAndLight | DevCaps::PureDevice;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    m_caps.maxTextureWidth = m_caps.maxTextureHeight = static_cast<std::uint32_t>(value);
    m_caps.maxAnisotropy = 1;
    if (m_profile.Anisotropy()) {
        float maximum = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
        m_caps.maxAnisotropy = static_cast<std::uint32_t>(std::max(1.0f, maximum));
    }
    m_caps.maxTextureBlendStages = MaxTextureStages;
    m_caps.maxSimultaneousTextures = MaxTextureStages;
    m_caps.maxActiveLights = MaxLights;
    m_caps.maxStreams = 1;
    GLint drawBuffers = 1;
    GLint attachments = 1;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &drawBuffers);
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
    // A target needs both an attachment point and a draw buffer, so the smaller limit counts: 8
    // draw buffers with 1 attachment allow 1 target. SetRenderTarget refuses indices from this
    // number upwards, and the clamp keeps it within the arrays sized by MaxRenderTargets.
    m_caps.numSimultaneousRTs = static_cast<std::uint32_t>(
        std::clamp<GLint>(std::min(drawBuffers, attachments), 1, MaxRenderTargets));
    m_caps.vertexShaderVersion = VertexShaderVersion(3, 0);
    m_caps.pixelShaderVersion = PixelShaderVersion(3, 0);
    float pointSizes[2] = {1.0f, 1.0f};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, pointSizes);
    // The range comes back as smallest and largest, so the second value is the limit.
    m_caps.maxPointSize = pointSizes[1];
}

KResult DeviceImpl::GetDeviceCaps(Caps& caps) const {
    caps = m_caps;
    return S_OK;
}

// Needed after GL calls that bypassed the cache. It marks raster state, targets and samplers for
// setting again, and gives the remembered buffer and mask a value no real one is expected to have,
// so that the next comparison fails and the GL call is made.
void DeviceImpl::InvalidateGLStateCache() {
    m_gl.Invalidate();
    m_rasterDirty = true;
    m_targetsDirty = true;
    m_samplersDirty = 0xFF;
    m_attributeBuffer = 0xFFFFFFFFu;
    m_gbufferMask = 0xFFFFFFFFu;
    m_gl.BindVertexArray(m_vao);
}

// ---------------------------------------------------------------------------------------------
// Resources

void DeviceImpl::Register(Resource* resource) {
    // The list holds plain pointers and owns nothing. A resource has to be unregistered before it
    // dies, because Reset, the destructor and DropIdleBufferCopies follow these pointers.
    m_resources.push_back(resource);
}

// The last entry is moved into the gap, which avoids shifting the rest but does not keep the
// order, so nothing may rely on the order of creation. A pointer that is not in the list is
// ignored.
void DeviceImpl::Unregister(Resource* resource) {
    auto found = std::find(m_resources.begin(), m_resources.end(), resource);
    if (found != m_resources.end()) {
        *found = m_resources.back();
        m_resources.pop_back();
    }
}

// Must run before the texture's name is deleted. GL may give the same number to the next texture,
// and a remembered binding or a cached framebuffer would then be mistaken for one that belongs to
// the new texture.
void DeviceImpl::ForgetTexture(GLuint name) {
    EnsureCurrent();
    m_gl.ForgetTexture(name);
    ForgetFramebuffersWith(GL_TEXTURE_2D, name);
}

// Does for renderbuffers what ForgetTexture does for textures. The temporary surfaces made by
// ResolveForRead depend on it as well, since their framebuffers enter the cache too.
void DeviceImpl::ForgetRenderbuffer(GLuint name) {
    EnsureCurrent();
    ForgetFramebuffersWith(GL_RENDERBUFFER, name);
}

// Besides the cached bindings, the buffer that the vertex attributes were last set up from is
// forgotten. Otherwise a new buffer that got the same name would be drawn with stale attribute
// pointers.
void DeviceImpl::ForgetBuffer(GLuint name) {
    EnsureCurrent();
    m_gl.ForgetBuffer(name);
    if (m_attributeBuffer == name) {
        m_attributeBuffer = 0xFFFFFFFFu;
    }
}

// Deletes the cached framebuffers that have the named object attached as a colour or as depth. The
// mip level is left out of the comparison on purpose: when a texture goes, the framebuffers of all
// its levels must go with it.
void DeviceImpl::ForgetFramebuffersWith(GLenum kind, GLuint name) {
    auto uses = [&](const Framebuffer& framebuffer) {
        const Attachment wanted{kind, name, 0};
        for (const Attachment& color : framebuffer.key.color) {
            if (color.kind == kind && color.name == name) {
                return true;
            }
        }
        return framebuffer.key.depth.kind == wanted.kind && framebuffer.key.depth.name == name;
    };
    for (auto it = m_framebuffers.begin(); it != m_framebuffers.end();) {
        if (uses(*it)) {
            // The cache drops the name before GL deletes it, since the deletion also unbinds the
            // framebuffer and the number may be handed out again.
            m_gl.ForgetFramebuffer(it->name);
            glDeleteFramebuffers(1, &it->name);
            it = m_framebuffers.erase(it);
            m_targetsDirty = true;
        } else {
            ++it;
        }
    }
}

// Writes a range of a buffer, optionally giving it new storage first. With orphan set the buffer
// gets fresh memory of its full length, so the driver need not wait for draws that still read the
// old contents; bytes outside the written range are then undefined. A size of 0 with orphan just
// renews the storage.
void DeviceImpl::UploadBuffer(GLuint buffer, std::uint32_t length, std::uint32_t offset,
                              std::uint32_t size, const void* data, bool orphan, bool dynamic,
                              bool indices) {
    EnsureCurrent();
    const GLenum target = BindForUpload(buffer, indices);
    if (orphan) {
        glBufferData(target, length, nullptr, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    }
    if (size > 0) {
        glBufferSubData(target, offset, size, data);
    }
    // The copy-write binding is made outside the state cache, so it is undone here. The WebGL 2
    // bindings went through the cache, which knows about them, and they stay.
    if (target == GL_COPY_WRITE_BUFFER) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
}

// Returns the target the buffer was bound to, and the caller must use that target for its upload.
GLenum DeviceImpl::BindForUpload(GLuint buffer, bool indices) {
    if (m_profile.Desktop()) {
        // The copy-write binding is no vertex-array state, so uploads disturb no draw.
        glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
        return GL_COPY_WRITE_BUFFER;
    }
    // WebGL 2 gives a buffer its kind at its first binding and refuses it any other target
    // after: indices are bound as indices (the element binding is the device's vertex array's,
    // which the next indexed draw binds again anyway), vertices as vertices.
    if (indices) {
        m_gl.BindElementBuffer(buffer);
        return GL_ELEMENT_ARRAY_BUFFER;
    }
    m_gl.BindArrayBuffer(buffer);
    return GL_ARRAY_BUFFER;
}

void DeviceImpl::ReadBuffer(GLuint buffer, std::uint32_t offset, std::uint32_t size, void* data) {
    EnsureCurrent();
    if (m_profile.IsWebGl2()) {
        // Buffers of the WebGL 2 profile keep their memory copy (GpuBuffer::KeepsCopy) and are
        // never read back; what reaches here reads as zeros.
        std::memset(data, 0, size);
        return;
    }
#ifndef __EMSCRIPTEN__
    // The copy-read target is used because, like copy-write, it is not part of the vertex array
    // and no draw reads from it. The call waits until the GL has finished writing the range.
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    if (size > 0) {
        glGetBufferSubData(GL_COPY_READ_BUFFER, offset, size, data);
    }
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
#else
    (void)buffer;
    (void)offset;
#endif
}

// Allocates each level without data, then clears all of them: render targets by drawing, other
// textures by uploading zeros. It does not look for GL errors itself; CreateTexture does that
// around the call.
GLuint DeviceImpl::CreateTextureStorage(std::uint32_t width, std::uint32_t height,
                                        std::uint32_t levels, const FormatInfo& format,
                                        bool renderTarget) {
    const StorageFormat storage = StorageOf(format, m_profile.IsWebGl2());
    GLuint name = 0;
    glGenTextures(1, &name);
    m_gl.BindTexture(15, name);
    for (std::uint32_t level = 0; level < levels; ++level) {
        // Each level halves the size and stops at 1. For a 256 by 64 texture, level 7 is 2 wide,
        // and its height of 64 >> 7 = 0 is raised to 1.
        const GLsizei w = static_cast<GLsizei>(std::max(1u, width >> level));
        const GLsizei h = static_cast<GLsizei>(std::max(1u, height >> level));
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level),
                     static_cast<GLint>(storage.internalFormat), w, h, 0, storage.uploadFormat,
                     storage.uploadType, nullptr);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // GL treats a mipmapped texture as incomplete unless the levels up to this limit exist, so a
    // chain shorter than the full one has to state its last level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
#ifndef __EMSCRIPTEN__
    // The swizzle puts the channels in order when the texels are stored in the format's own
    // layout. Converted texels were already rearranged by ToStorage, so a swizzle on top would
    // move them twice.
    if (!storage.converted) {
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, format.swizzle);
    }
#endif
    if (renderTarget && !KeepsChannels(format, m_profile.IsWebGl2())) {
        m_profile.NoteMissing(MissingFeature::FormatChannels);
    }
    if (renderTarget) {
        for (std::uint32_t level = 0; level < levels; ++level) {
            ClearTextureLevel(name, static_cast<GLint>(level));
        }
        return name;
    }
    // Other textures are cleared by upload: a texture that was ever drawn into costs the software
    // rasteriser a flush each time it is bound later.
    // Transparent black in the device's layout, which a converted format stores as it stores
    // every upload (opaque where the format has no alpha).
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    // Sized for level 0, the largest, and used for the smaller levels as well. A 256 by 64 texture
    // of 4 bytes per pixel needs 65536 bytes here, and its level 1 reads just the first 16384 of
    // them.
    std::vector<std::uint8_t> zeros(pixels * format.bytesPerPixel, 0);
    std::vector<std::uint8_t> stored;
    if (storage.converted) {
        stored.resize(pixels * storage.bytesPerPixel);
        ToStorage(format, zeros.data(), pixels, stored.data());
    }
    for (std::uint32_t level = 0; level < levels; ++level) {
        const GLsizei w = static_cast<GLsizei>(std::max(1u, width >> level));
        const GLsizei h = static_cast<GLsizei>(std::max(1u, height >> level));
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, w, h, storage.uploadFormat,
                        storage.uploadType, storage.converted ? stored.data() : zeros.data());
    }
    return name;
}

void DeviceImpl::SettleCreationClear() {
    // A target is cleared as it is made, and a reset makes every target again one after another.
    // Mesa's software rasteriser queues each of those clears as a scene of its own and, finding
    // every scene it has still at work, adds another; a scene it has added stays for the rest of
    // the run and keeps what it last held, so every minimise and restore of a full-screen window
    // left the frames more memory in flight. Waiting for each clear keeps its scene free for the
    // next; it costs nothing per frame, as targets are made only at the start and at a reset.
    glFinish();
}

// Attaches one level to the scratch framebuffer and clears it to transparent black. Clears obey
// the scissor and the colour mask, so both are opened first. The level is detached afterwards, so
// that the scratch framebuffer holds on to no texture, and the dirty flags make the next draw
// restore its own targets and raster state.
void DeviceImpl::ClearTextureLevel(GLuint texture, GLint level) {
    m_gl.BindDrawFramebuffer(m_scratchFramebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture,
                           level);
    const GLenum buffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &buffer);
    m_gl.Enable(GLState::CapScissorTest, false);
    m_gl.ColorMask(0, ColorWrite::All);
    const float zero[4] = {0, 0, 0, 0};
    glClearBufferfv(GL_COLOR, 0, zero);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    SettleCreationClear();
    m_targetsDirty = true;
    m_rasterDirty = true;
}

// Uploads one rectangle whose right and bottom edges are exclusive. The pixels pointer is at the
// rectangle's first pixel, and rowLength is the distance between source rows in pixels, not bytes,
// so a part of a larger image can be uploaded in place.
void DeviceImpl::UploadTextureRect(GLuint texture, std::uint32_t level, const FormatInfo& format,
                                   const Rect& rect, std::uint32_t rowLength, const void* pixels) {
    EnsureCurrent();
    m_gl.BindTexture(15, texture);
    const StorageFormat storage = StorageOf(format, m_profile.IsWebGl2());
    const std::uint32_t width = static_cast<std::uint32_t>(rect.right - rect.left);
    const std::uint32_t height = static_cast<std::uint32_t>(rect.bottom - rect.top);
    if (storage.converted) {
        std::vector<std::uint8_t> stored(static_cast<std::size_t>(width) * height *
                                         storage.bytesPerPixel);
        const auto* in = static_cast<const std::uint8_t*>(pixels);
        // Converts row by row and drops the gap between source rows. For a rectangle 4 wide in an
        // image 16 wide, going from 2 to 4 bytes per pixel, source rows start at 0, 32 and 64 and
        // stored rows at 0, 16 and 32.
        for (std::uint32_t row = 0; row < height; ++row) {
            ToStorage(format, in + static_cast<std::size_t>(row) * rowLength * format.bytesPerPixel,
                      width,
                      stored.data() +
                          static_cast<std::size_t>(row) * width * storage.bytesPerPixel);
        }
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), rect.left, rect.top,
                        static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                        storage.uploadFormat, storage.uploadType, stored.data());
        return;
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowLength));
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), rect.left, rect.top,
                    static_cast<GLsizei>(width), static_cast<GLsizei>(height), format.uploadFormat,
                    format.uploadType, pixels);
    // Back to 0, which means rows as long as the upload is wide. The other uploads pass tightly
    // packed pixels and would read the wrong rows if this setting stayed.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Reads a whole level in the format's own upload layout. The caller's memory must hold width times
// height pixels of that format, without padding between rows.
void DeviceImpl::ReadTextureLevel(GLuint texture, std::uint32_t level, std::uint32_t width,
                                  std::uint32_t height, const FormatInfo& format, void* pixels) {
    EnsureCurrent();
    if (m_profile.IsWebGl2()) {
        ReadTextureLevelThroughFramebuffer(texture, level, width, height, format, pixels);
        return;
    }
#ifndef __EMSCRIPTEN__
    m_gl.BindTexture(15, texture);
    glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), format.uploadFormat, format.uploadType,
                  pixels);
#endif
}

void DeviceImpl::ReadTextureLevelThroughFramebuffer(GLuint texture, std::uint32_t level,
                                                    std::uint32_t width, std::uint32_t height,
                                                    const FormatInfo& format, void* pixels) {
    // WebGL 2 reads textures only as a framebuffer's colour: the level is attached to the
    // scratch framebuffer and read as RGBA, whose rows are the texture's rows in order.
    const StorageFormat storage = StorageOf(format, true);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Filled with zeros beforehand, so that a level which cannot form a complete framebuffer gives
    // converted zeros and not stray memory.
    std::vector<std::uint8_t> read(count * storage.readBytesPerPixel, 0);
    m_gl.BindReadFramebuffer(m_scratchFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture,
                           static_cast<GLint>(level));
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
                     storage.readType, read.data());
    }
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    // Turns the RGBA values back into the layout the format has on the device, so callers get the
    // same bytes per pixel as from the desktop path.
    FromStorage(format, read.data(), count, static_cast<std::uint8_t*>(pixels));
    m_targetsDirty = true;
}

bool DeviceImpl::CanDrawInto(const FormatInfo& format) const {
    // WebGL 2 draws into float formats only with EXT_color_buffer_float; the production draws
    // into none.
    const bool floats = format.uploadType == GL_FLOAT || format.uploadType == GL_HALF_FLOAT;
    return m_profile.Desktop() || !floats || m_profile.FloatTargets();
}

// A format that cannot serve the wanted usage gives NotAvailable; bad sizes or pools give
// InvalidCall. Render targets must be in the default pool, which Reset invalidates. The out
// parameter is emptied first, so a failed call leaves no texture behind.
KResult DeviceImpl::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                  std::uint32_t usage, std::uint32_t format, std::uint32_t pool,
                                  std::shared_ptr<Texture>& texture) {
    texture.reset();
    const FormatInfo* info = FindFormat(format);
    if (info == nullptr || info->depth ||
        ((usage & Usage::RenderTarget) != 0 && !CanDrawInto(*info))) {
        return DeviceResult::NotAvailable;
    }
    if (width == 0 || height == 0 || width > m_caps.maxTextureWidth ||
        height > m_caps.maxTextureHeight || pool > Pool::Scratch) {
        return DeviceResult::InvalidCall;
    }
    if ((usage & Usage::RenderTarget) != 0 && pool != Pool::Default) {
        return DeviceResult::InvalidCall;
    }
    // Counts the levels down to 1 by 1, led by the larger side. For 256 by 64, 256 >> 8 is still 1
    // and 256 >> 9 is 0, so the chain has 9 levels.
    std::uint32_t fullChain = 1;
    while ((std::max(width, height) >> fullChain) > 0) {
        ++fullChain;
    }
    // Zero asks for the full chain, and a number beyond it is reduced to it without an error.
    if (levels == 0 || levels > fullChain) {
        levels = fullChain;
    }
    EnsureCurrent();
    ClearGLErrors();
    texture.reset(new Texture(m_owner, width, height, levels, usage, format, pool));
    texture->m_name =
        CreateTextureStorage(width, height, levels, *info, (usage & Usage::RenderTarget) != 0);
    // Allocation and clearing are checked together through the GL error state, which was emptied
    // before them. Releasing the texture object gives up the incomplete one.
    if (CreationFailed()) {
        texture.reset();
        return DeviceResult::OutOfVideoMemory;
    }
    return S_OK;
}

// The shared part of creating colour and depth surfaces, told apart by the depth flag, which must
// agree with the format. It looks for no GL errors: each caller clears them before and checks them
// after, so that its own GL work is covered by the same check.
KResult DeviceImpl::CreateRenderBufferSurface(std::uint32_t width, std::uint32_t height,
                                              std::uint32_t format, std::uint32_t multiSample,
                                              std::uint32_t multiSampleQuality, bool depth,
                                              std::shared_ptr<Surface>& surface) {
    surface.reset();
    const FormatInfo* info = FindFormat(format);
    if (info == nullptr || info->depth != depth || !CanDrawInto(*info)) {
        return DeviceResult::NotAvailable;
    }
    if (width == 0 || height == 0 || width > m_caps.maxTextureWidth ||
        height > m_caps.maxTextureHeight) {
        return DeviceResult::InvalidCall;
    }
    // Stand-alone surfaces always belong to the default pool, so a reset invalidates them and
    // their owners must create them again.
    SurfaceDesc desc{format,
                     depth ? Usage::DepthStencil : Usage::RenderTarget,
                     Pool::Default,
                     multiSample,
                     multiSampleQuality,
                     width,
                     height};
    surface.reset(new Surface(m_owner,
                              depth ? Surface::Kind::DepthStencil : Surface::Kind::RenderBuffer,
                              desc, nullptr, 0));
    surface->m_renderBuffer = MakeRenderBuffer(info->internalFormat, multiSample, width, height);
    return S_OK;
}

// The lockable argument is accepted and ignored. The new surface is cleared to transparent black
// through the scratch framebuffer, with scissor and colour mask opened, and the error check comes
// last so that it covers both the allocation and the clear.
KResult DeviceImpl::CreateRenderTarget(std::uint32_t width, std::uint32_t height,
                                       std::uint32_t format, std::uint32_t multiSample,
                                       std::uint32_t multiSampleQuality, bool,
                                       std::shared_ptr<Surface>& surface) {
    ClearGLErrors();
    const KResult made = CreateRenderBufferSurface(width, height, format, multiSample,
                                                   multiSampleQuality, false, surface);
    if (Failed(made)) {
        return made;
    }
    m_gl.BindDrawFramebuffer(m_scratchFramebuffer);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              surface->m_renderBuffer);
    const GLenum buffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &buffer);
    m_gl.Enable(GLState::CapScissorTest, false);
    m_gl.ColorMask(0, ColorWrite::All);
    const float zero[4] = {0, 0, 0, 0};
    glClearBufferfv(GL_COLOR, 0, zero);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    SettleCreationClear();
    m_targetsDirty = true;
    m_rasterDirty = true;
    if (CreationFailed()) {
        surface.reset();
        return DeviceResult::OutOfVideoMemory;
    }
    return S_OK;
}

// The contents are left undefined here. CreateSwapChain clears the automatic depth buffer itself;
// a surface made directly by the caller needs a Clear before depth tests against it mean anything.
KResult DeviceImpl::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height,
                                              std::uint32_t format, std::uint32_t multiSample,
                                              std::uint32_t multiSampleQuality,
                                              std::shared_ptr<Surface>& surface) {
    ClearGLErrors();
    const KResult made = CreateRenderBufferSurface(width, height, format, multiSample,
                                                   multiSampleQuality, true, surface);
    if (Failed(made)) {
        return made;
    }
    if (CreationFailed()) {
        surface.reset();
        return DeviceResult::OutOfVideoMemory;
    }
    return S_OK;
}

// The buffer object is made with its memory copy, and StoreBuffer then moves the contents to the
// GL. A length of 0 is refused.
KResult DeviceImpl::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                       std::uint32_t pool, std::shared_ptr<VertexBuffer>& buffer) {
    buffer.reset();
    if (length == 0 || pool > Pool::Scratch) {
        return DeviceResult::InvalidCall;
    }
    EnsureCurrent();
    ClearGLErrors();
    buffer.reset(new VertexBuffer(m_owner, length, usage, fvf, pool));
    if (Failed(StoreBuffer(*buffer))) {
        buffer.reset();
        return DeviceResult::OutOfVideoMemory;
    }
    return S_OK;
}

KResult DeviceImpl::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage,
                                      std::uint32_t format, std::uint32_t pool,
                                      std::shared_ptr<IndexBuffer>& buffer) {
    buffer.reset();
    // Indices are either 16 or 32 bits wide; another format is an invalid call and not an
    // unavailable one.
    if (length == 0 || pool > Pool::Scratch ||
        (format != Format::Index16 && format != Format::Index32)) {
        return DeviceResult::InvalidCall;
    }
    EnsureCurrent();
    ClearGLErrors();
    buffer.reset(new IndexBuffer(m_owner, length, usage, format, pool));
    if (Failed(StoreBuffer(*buffer))) {
        buffer.reset();
        return DeviceResult::OutOfVideoMemory;
    }
    return S_OK;
}

// Gives a new buffer its GL storage, filled with its zeroed memory copy, which it then drops
// unless it keeps one.
KResult DeviceImpl::StoreBuffer(GpuBuffer& buffer) {
    // Passing orphan as true makes the upload allocate the full length before filling it. The
    // memory copy is dropped only after the error check, once the GL is known to hold the
    // contents.
    glGenBuffers(1, &buffer.m_name);
    UploadBuffer(buffer.m_name, buffer.m_length, 0, buffer.m_length, buffer.m_copy.data(), true,
                 (buffer.GetUsage() & Usage::Dynamic) != 0, buffer.HoldsIndices());
    if (CreationFailed()) {
        return DeviceResult::OutOfVideoMemory;
    }
    buffer.DropCopy();
    return S_OK;
}

// Copies the elements up to the end marker, whose stream is 0xFF. The list may hold 64 elements
// before the marker; if a 65th entry is still not the marker, the call is refused. The caller's
// array is not needed afterwards.
KResult DeviceImpl::CreateVertexDeclaration(const VertexElement* elements,
                                            std::shared_ptr<VertexDeclaration>& declaration) {
    declaration.reset();
    if (elements == nullptr) {
        return DeviceResult::InvalidCall;
    }
    std::vector<VertexElement> list;
    for (std::size_t i = 0; elements[i].stream != 0xFF; ++i) {
        if (i >= 64) {
            return DeviceResult::InvalidCall; // no end marker in sight
        }
        list.push_back(elements[i]);
    }
    declaration.reset(new VertexDeclaration(m_owner, std::move(list)));
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Swap chain, loss and reset

KResult DeviceImpl::CreateSwapChain() {
    // The back buffer and the automatic depth buffer get the same size and multisample type. The
    // type must match, because BindTargets leaves out a depth surface whose type differs from that
    // of target 0.
    KResult result = CreateRenderTarget(m_parameters.backBufferWidth, m_parameters.backBufferHeight,
                                        m_parameters.backBufferFormat, m_parameters.multiSampleType,
                                        m_parameters.multiSampleQuality, false, m_backBuffer);
    if (Failed(result)) {
        return result;
    }
    if (m_parameters.enableAutoDepthStencil) {
        result = CreateDepthStencilSurface(
            m_parameters.backBufferWidth, m_parameters.backBufferHeight,
            m_parameters.autoDepthStencilFormat, m_parameters.multiSampleType,
            m_parameters.multiSampleQuality, m_autoDepth);
        if (Failed(result)) {
            return result;
        }
        // The shared depth buffer starts cleared to the far plane.
        FramebufferKey key;
        key.depth = AttachmentOf(m_autoDepth.get());
        key.depthPoint = DepthAttachmentPoint(*m_autoDepth);
        m_gl.BindDrawFramebuffer(m_scratchFramebuffer);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, key.depthPoint, GL_RENDERBUFFER,
                                  key.depth.name);
        // The clear obeys the depth and stencil write masks, so both are opened. The scissor is
        // already off, as creating the back buffer just before turned it off.
        m_gl.DepthMask(true);
        m_gl.StencilMask(0xFFFFFFFFu);
        glClearBufferfi(GL_DEPTH_STENCIL, 0, 1.0f, 0);
        // Detached again, because the scratch framebuffer is used next with colour surfaces of
        // other sizes and sample counts.
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, key.depthPoint, GL_RENDERBUFFER, 0);
        SettleCreationClear();
    }
    // A new swap chain starts with the back buffer as the one colour target and the automatic
    // depth buffer, or none, as depth.
    m_targets = {};
    m_targets[0] = m_backBuffer;
    m_depthStencil = m_autoDepth;
    m_targetsDirty = true;
    m_rasterDirty = true;
    m_backBufferStaysOut = !BackBufferSuitsWindow();
    ChooseBackBufferHome();
    return S_OK;
}

// Returns the target state to nothing bound and forgets depth clears that were held back for
// surfaces about to go. The surfaces are invalidated before the references are dropped, so that a
// caller who still holds one sees it as no longer valid.
void DeviceImpl::ReleaseSwapChain() {
    m_deferredDepthClearCount = 0;
    m_backBufferInWindow = false;
    m_backBufferStaysOut = true;
    m_windowBound = false;
    m_depthBesideWindow = false;
    m_targets = {};
    m_depthStencil.reset();
    if (m_backBuffer) {
        m_backBuffer->Invalidate();
        m_backBuffer.reset();
    }
    if (m_autoDepth) {
        m_autoDepth->Invalidate();
        m_autoDepth.reset();
    }
}

// Sets the same state a real loss does, plus a number of polls. TestCooperativeLevel counts these
// down, and Reset refuses to work until they are used up.
void DeviceImpl::ForceDeviceLoss(std::uint32_t lostPolls) {
    m_loss = Loss::Lost;
    m_lostPolls = lostPolls;
}

// Moves the loss state from None to Lost to NotReset; Reset alone leads back to None. After
// ForceDeviceLoss(2), two calls return Lost and the third returns NotReset, provided the context
// is usable by then. With 0 polls the first call already returns NotReset.
KResult DeviceImpl::TestCooperativeLevel() {
    // The context is told whether the device is full-screen, since that can decide whether it
    // counts as unusable.
    const bool unusable = m_context->IsUnusable(!m_parameters.windowed);
    if (unusable && m_loss == Loss::None) {
        m_loss = Loss::Lost;
    }
    if (m_loss == Loss::Lost) {
        if (m_lostPolls > 0) {
            --m_lostPolls;
            return DeviceResult::Lost;
        }
        if (unusable) {
            return DeviceResult::Lost;
        }
        m_loss = Loss::NotReset;
    }
    return m_loss == Loss::NotReset ? DeviceResult::NotReset : S_OK;
}

// Checks everything before it releases anything, so a refused reset leaves the device's resources
// as they were, though defaults may already have been written into the parameters. After the
// checks it drops bindings, the swap chain, default-pool resources and framebuffers, and builds
// the new swap chain.
KResult DeviceImpl::Reset(PresentParameters& parameters) {
    // A state block being recorded has to be ended first.
    if (m_recording) {
        return DeviceResult::InvalidCall;
    }
    // A reset is possible once the forced polls are used up and the context is usable again, even
    // if the caller never polled far enough to see NotReset.
    if (m_loss == Loss::Lost && (m_lostPolls > 0 || m_context->IsUnusable(!parameters.windowed))) {
        return DeviceResult::Lost;
    }
    // If either size is zero, both are taken from the window. A window without any area, such as a
    // minimised one, gives at least 1 by 1. A headless device has no window to ask, so a zero size
    // fails the check below.
    if (m_context->HasWindow() &&
        (parameters.backBufferWidth == 0 || parameters.backBufferHeight == 0)) {
        int width = 0;
        int height = 0;
        m_context->GetDrawableSize(width, height);
        parameters.backBufferWidth = static_cast<std::uint32_t>(std::max(width, 1));
        parameters.backBufferHeight = static_cast<std::uint32_t>(std::max(height, 1));
    }
    if (parameters.backBufferFormat == Format::Unknown) {
        parameters.backBufferFormat = Format::A8R8G8B8;
    }
    if (parameters.backBufferCount == 0) {
        parameters.backBufferCount = 1;
    }
    // Looked up whether or not a depth buffer was asked for; the result counts only when the
    // automatic one is enabled.
    const FormatInfo* depth = FindFormat(parameters.autoDepthStencilFormat);
    if (parameters.backBufferWidth == 0 || parameters.backBufferHeight == 0 ||
        FindFormat(parameters.backBufferFormat) == nullptr ||
        (parameters.enableAutoDepthStencil && (depth == nullptr || !depth->depth))) {
        return DeviceResult::InvalidCall;
    }
    EnsureCurrent();
    // What does not survive a reset dies now; its owners create it again.
    m_textures = {};
    m_stream.reset();
    m_indices.reset();
    m_declaration.reset();
    ReleaseSwapChain();
    // A copy again, so that invalidating a resource may change the list without harm.
    const std::vector<Resource*> all = m_resources;
    for (Resource* resource : all) {
        // Only the default pool dies here. Resources of the other pools keep their contents over
        // the reset.
        if (resource->GetPool() == Pool::Default) {
            resource->Invalidate();
        }
    }
    // Cached framebuffers refer to surfaces that have just been invalidated, and their object
    // names may be reused by the new ones, so the whole cache goes before the new swap chain is
    // made.
    for (const Framebuffer& framebuffer : m_framebuffers) {
        m_gl.ForgetFramebuffer(framebuffer.name);
        glDeleteFramebuffers(1, &framebuffer.name);
    }
    m_framebuffers.clear();
    // Stored before the next steps, because CreateSwapChain takes its sizes and formats from this
    // member and not from an argument.
    m_parameters = parameters;
    m_context->ApplyPresentParameters(m_parameters);
    ResetStates();
    const KResult result = CreateSwapChain();
    if (Failed(result)) {
        return result;
    }
    // Set after the swap chain exists and covering all of it, with the full depth range. The loss
    // state is cleared after this too, so a reset that failed to make its surfaces does not mark a
    // lost device as usable.
    m_viewport =
        Viewport{0, 0, m_parameters.backBufferWidth, m_parameters.backBufferHeight, 0.0f, 1.0f};
    ++m_versions[GroupViewport];
    m_loss = Loss::None;
    m_inScene = false;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Targets

DeviceImpl::Attachment DeviceImpl::AttachmentOf(const Surface* surface) {
    // An untouched attachment has kind 0, which the framebuffer code reads as nothing attached. A
    // null or invalidated surface is treated that way, so its dead GL name never gets into a key.
    Attachment attachment;
    if (surface == nullptr || !surface->IsValid()) {
        return attachment;
    }
    if (surface->m_kind == Surface::Kind::TextureLevel) {
        attachment.kind = GL_TEXTURE_2D;
        attachment.name = surface->m_texture->GetGLName();
        attachment.level = static_cast<GLint>(surface->m_level);
    } else {
        attachment.kind = GL_RENDERBUFFER;
        attachment.name = surface->m_renderBuffer;
    }
    return attachment;
}

// Returns the framebuffer for a set of attachments and builds it the first time the set is seen.
// Entries live until one of their attachments is forgotten or the device is reset. The search is
// linear and compares the whole key, so another mip level of the same texture is another
// framebuffer.
GLuint DeviceImpl::GetFramebuffer(const FramebufferKey& key) {
    for (const Framebuffer& framebuffer : m_framebuffers) {
        if (framebuffer.key == key) {
            return framebuffer.name;
        }
    }
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    m_gl.BindDrawFramebuffer(name);
    GLenum buffers[MaxRenderTargets] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
    GLsizei count = 0;
    for (std::uint32_t i = 0; i < MaxRenderTargets; ++i) {
        const Attachment& color = key.color[i];
        if (color.kind == GL_TEXTURE_2D) {
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D,
                                   color.name, color.level);
        } else if (color.kind == GL_RENDERBUFFER) {
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i,
                                      GL_RENDERBUFFER, color.name);
        }
        // Each target keeps its own slot and gaps stay GL_NONE. With targets 0 and 2 attached, the
        // list is attachment 0, none, attachment 2, and the count is 3.
        if (color.kind != 0) {
            buffers[i] = GL_COLOR_ATTACHMENT0 + i;
            count = static_cast<GLsizei>(i + 1);
        }
    }
    if (key.depth.kind == GL_RENDERBUFFER) {
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, key.depthPoint, GL_RENDERBUFFER,
                                  key.depth.name);
    }
    // At least one entry is passed, so that a framebuffer with only depth gets an explicit GL_NONE
    // and not the default draw buffer.
    glDrawBuffers(std::max<GLsizei>(count, 1), buffers);
    std::uint32_t drawn = 0;
    for (std::uint32_t i = 0; i < MaxRenderTargets; ++i) {
        // Remembers the enabled draw buffers as a bit mask, 5 for targets 0 and 2.
        // SelectDrawBuffers compares against it to avoid needless calls.
        drawn |= buffers[i] != GL_NONE ? 1u << i : 0u;
    }
    // The read buffer belongs to the framebuffer bound for reading, so it is bound so too: else
    // the call would set the read buffer of whatever was bound there, the window's included.
    m_gl.BindReadFramebuffer(name);
    glReadBuffer(key.color[0].kind != 0 ? GL_COLOR_ATTACHMENT0 : GL_NONE);
    m_framebuffers.push_back(Framebuffer{key, name, drawn});
    // Making it left it bound for drawing: the device binds its own targets again before drawing.
    m_targetsDirty = true;
    return name;
}

// Turns the chosen surfaces into a bound framebuffer, and does nothing while the dirty flag is
// clear. Returns false when target 0 is missing or no longer valid, and the caller must then give
// up. Code that binds another draw framebuffer has to set the flag, or later draws go to the wrong
// place.
bool DeviceImpl::BindTargets() {
    if (!m_targetsDirty) {
        return true;
    }
    const Surface* first = m_targets[0].get();
    if (first == nullptr || !first->IsValid()) {
        return false;
    }
    if (m_backBufferInWindow) {
        const bool backBufferDrawn =
            std::find(m_targets.begin(), m_targets.end(), m_backBuffer) != m_targets.end();
        // The window can stand in for the back buffer only as target 0 and only with a suitable
        // set of targets. In other cases the back buffer's pixels move to its own surface first,
        // and the normal path below binds that.
        if (backBufferDrawn && (first != m_backBuffer.get() || !WindowCanTakeTargets())) {
            MoveBackBufferOutOfWindow();
        } else if (first == m_backBuffer.get()) {
            BindWindowAsTarget();
            return true;
        }
    }
    m_windowBound = false;
    m_depthBesideWindow = false;
    FramebufferKey key;
    const std::uint32_t previousCount = m_targetCount;
    // The count runs to the highest target in use, gaps included: targets 0 and 2 give 3. Loops
    // over the targets therefore still have to check each one for null.
    m_targetCount = 0;
    for (std::uint32_t i = 0; i < MaxRenderTargets; ++i) {
        key.color[i] = AttachmentOf(m_targets[i].get());
        if (key.color[i].kind != 0) {
            m_targetCount = i + 1;
        }
    }
    // Generated programs write as many targets as are bound.
    if (m_targetCount != previousCount) {
        m_keyDirty = true;
    }
    m_depthAttached = false;
    const Surface* depth = m_depthStencil.get();
    // GL needs the same sample count on all attachments. A depth surface of another multisample
    // type is left out, and the frame is then drawn without depth.
    if (depth != nullptr && depth->IsValid() &&
        depth->m_desc.multiSampleType == first->m_desc.multiSampleType) {
        key.depth = AttachmentOf(depth);
        key.depthPoint = DepthAttachmentPoint(*depth);
        m_depthAttached = true;
    }
    const GLuint framebuffer = GetFramebuffer(key);
    m_gl.BindDrawFramebuffer(framebuffer);
    m_targetFramebuffer = framebuffer;
    m_handover.TargetChanged(framebuffer);
#ifndef __EMSCRIPTEN__
    if (m_windowCanHoldBackBuffer) {
        m_gl.ClipOrigin(GL_LOWER_LEFT);
    }
#endif
    // Depth clears that were held back while the window was the target are carried out now, before
    // a draw can test against the old depth.
    if (m_depthAttached && m_deferredDepthClearCount > 0) {
        ApplyDeferredDepthClears(depth);
    }
    m_targetWidth = first->m_desc.width;
    m_targetHeight = first->m_desc.height;
    // Cleared only at this point, because GetFramebuffer sets the flag itself whenever it has to
    // make a new framebuffer.
    m_targetsDirty = false;
    m_rasterDirty = true;
    return true;
}

// Limits writing to the targets that are both asked for and attached: asking for 0xF with targets
// 0 and 1 attached gives 3. The choice is part of the framebuffer object, so it is recorded per
// framebuffer and the call is skipped when nothing changes. If the current target is not in the
// cache, nothing happens.
void DeviceImpl::SelectDrawBuffers(std::uint32_t targets) {
    for (Framebuffer& framebuffer : m_framebuffers) {
        if (framebuffer.name != m_targetFramebuffer) {
            continue;
        }
        std::uint32_t attached = 0;
        for (std::uint32_t i = 0; i < MaxRenderTargets; ++i) {
            attached |= framebuffer.key.color[i].kind != 0 ? 1u << i : 0u;
        }
        const std::uint32_t wanted = targets & attached;
        if (wanted == framebuffer.drawBuffers) {
            return;
        }
        GLenum buffers[MaxRenderTargets] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
        GLsizei count = 1;
        for (std::uint32_t i = 0; i < MaxRenderTargets; ++i) {
            if ((wanted & (1u << i)) != 0) {
                buffers[i] = GL_COLOR_ATTACHMENT0 + i;
                count = static_cast<GLsizei>(i + 1);
            }
        }
        m_gl.BindDrawFramebuffer(framebuffer.name);
        glDrawBuffers(count, buffers);
        framebuffer.drawBuffers = wanted;
        return;
    }
}

KResult DeviceImpl::GetBackBuffer(std::uint32_t index, std::shared_ptr<Surface>& surface) {
    surface.reset();
    // There is one back buffer to hand out, so any index but 0 is invalid. The caller shares
    // ownership, but a reset invalidates the surface all the same.
    if (index != 0 || !m_backBuffer) {
        return DeviceResult::InvalidCall;
    }
    surface = m_backBuffer;
    return S_OK;
}

KResult DeviceImpl::GetRenderTarget(std::uint32_t index, std::shared_ptr<Surface>& surface) {
    surface.reset();
    if (index >= MaxRenderTargets) {
        return DeviceResult::InvalidCall;
    }
    surface = m_targets[index];
    // An empty slot is reported as NotAvailable with a null surface, which tells it apart from an
    // index that is out of range.
    return surface ? S_OK : DeviceResult::NotAvailable;
}

// Target 0 can be replaced but not removed; the others are unbound with null. A surface must be
// valid, hold colour and have been created for rendering. Nothing is bound here: BindTargets does
// that before the next clear.
KResult DeviceImpl::SetRenderTarget(std::uint32_t index, const std::shared_ptr<Surface>& surface) {
    if (index >= m_caps.numSimultaneousRTs || (index == 0 && !surface)) {
        return DeviceResult::InvalidCall;
    }
    if (surface && (!surface->IsValid() || surface->m_kind == Surface::Kind::DepthStencil ||
                    (surface->m_desc.usage & Usage::RenderTarget) == 0)) {
        return DeviceResult::InvalidCall;
    }
    if (m_targets[index] != surface) {
        m_targets[index] = surface;
        m_targetsDirty = true;
    }
    if (index == 0) {
        // The viewport is reset even when the same surface is set again, so a caller that wants a
        // smaller one must set it after the target.
        m_viewport = Viewport{0, 0, surface->m_desc.width, surface->m_desc.height, 0.0f, 1.0f};
        ++m_versions[GroupViewport];
        m_rasterDirty = true;
    }
    return S_OK;
}

KResult DeviceImpl::GetDepthStencilSurface(std::shared_ptr<Surface>& surface) {
    surface = m_depthStencil;
    return surface ? S_OK : DeviceResult::NotAvailable;
}

// Null is allowed and means drawing without depth. Multisample types are not compared here;
// BindTargets does that when the targets are bound.
KResult DeviceImpl::SetDepthStencilSurface(const std::shared_ptr<Surface>& surface) {
    if (surface && (!surface->IsValid() || surface->m_kind != Surface::Kind::DepthStencil)) {
        return DeviceResult::InvalidCall;
    }
    m_depthStencil = surface;
    m_targetsDirty = true;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Frame

KResult DeviceImpl::Clear(std::uint32_t rectCount, const Rect* rects, std::uint32_t flags,
                          std::uint32_t color, float z, std::uint32_t stencil) {
    // Clears the viewport, or the parts of the given rectangles inside it. At least one of the
    // lowest three flag bits must be set. A stencil clear without a stencil in the depth format is
    // dropped without an error.
    if (IsLost()) {
        return DeviceResult::Lost;
    }
    if ((rectCount > 0 && rects == nullptr) || (flags & 7u) == 0) {
        return DeviceResult::InvalidCall;
    }
    if (!BindTargets()) {
        return DeviceResult::InvalidCall;
    }
    // Draws outside the desktop profile may have narrowed the draw buffers to what a program
    // writes. A clear must reach all attached targets, so they are opened again; the window has no
    // such list.
    if (!m_profile.Desktop() && !m_windowBound) {
        SelectDrawBuffers(0xFu);
    }
    // The colour is packed as alpha, red, green, blue from the top byte down. 0x80FF0000 becomes
    // red 1.0, green 0, blue 0 and alpha 128 / 255, about 0.5.
    const float rgba[4] = {((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                           (color & 0xFF) / 255.0f, (color >> 24) / 255.0f};
    const Rect whole{static_cast<std::int32_t>(m_viewport.x),
                     static_cast<std::int32_t>(m_viewport.y),
                     static_cast<std::int32_t>(m_viewport.x + m_viewport.width),
                     static_cast<std::int32_t>(m_viewport.y + m_viewport.height)};
    const std::uint32_t count = rectCount == 0 ? 1 : rectCount;
    // The r-th rectangle within the viewport; false when nothing of it is left.
    auto areaOf = [&](std::uint32_t r, Rect& area) {
        area = whole;
        // With a viewport from 0 to 100, a rectangle from 50 to 150 clears 50 to 100, and one from
        // 120 to 150 is left with nothing and is skipped.
        if (rectCount > 0) {
            area.left = std::max(area.left, rects[r].left);
            area.top = std::max(area.top, rects[r].top);
            area.right = std::min(area.right, rects[r].right);
            area.bottom = std::min(area.bottom, rects[r].bottom);
        }
        return area.right > area.left && area.bottom > area.top;
    };
    const bool hasStencil = m_depthStencil && m_depthStencil->IsValid() &&
                            FindFormat(m_depthStencil->m_desc.format)->stencil;
    const bool depthFlag = (flags & ClearFlag::ZBuffer) != 0;
    const bool stencilFlag = (flags & ClearFlag::Stencil) != 0 && hasStencil;
    // GL clears ignore the viewport but obey the scissor, so the scissor is what confines each
    // clear to its rectangle.
    m_gl.Enable(GLState::CapScissorTest, true);
    Rect area;
    for (std::uint32_t r = 0; r < count; ++r) {
        if (!areaOf(r, area)) {
            continue;
        }
        const std::int32_t height = area.bottom - area.top;
        // GLRowOf gives the GL row at which the area starts, as the window's rows run the other
        // way from a surface's.
        m_gl.Scissor(area.left, GLRowOf(area.top, height), area.right - area.left, height);
        if ((flags & ClearFlag::Target) && m_windowBound) {
            // glClearBuffer on the window's draw buffer clears nothing where the window has
            // only a front buffer (a pbuffer's): glClear finds the buffer drawn to either way.
            m_gl.ColorMask(0, ColorWrite::All);
            glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
            glClear(GL_COLOR_BUFFER_BIT);
        } else if (flags & ClearFlag::Target) {
            for (std::uint32_t i = 0; i < m_targetCount; ++i) {
                // Slots below the count can be empty, since the count includes gaps.
                if (m_targets[i]) {
                    m_gl.ColorMask(i, ColorWrite::All);
                    glClearBufferfv(GL_COLOR, static_cast<GLint>(i), rgba);
                }
            }
        }
        if (m_depthAttached) {
            ClearDepthArea(DepthClear{area, depthFlag, stencilFlag, z, stencil});
        }
    }
    if (m_depthBesideWindow && (depthFlag || stencilFlag)) {
        // The window has no depth of its own: the depth surface is cleared when it is next
        // attached (see DeferDepthClear). After the loop: running held-back clears binds other
        // framebuffers and turns the scissor off, which the colour clears above must not see.
        for (std::uint32_t r = 0; r < count; ++r) {
            if (areaOf(r, area)) {
                DeferDepthClear(DeferredDepthClear{
                    m_depthStencil, DepthClear{area, depthFlag, stencilFlag, z, stencil}});
            }
        }
    }
    m_gl.Enable(GLState::CapScissorTest, false);
    m_rasterDirty = true;
    // The clears changed the scissor and the colour masks. Marking the raster state dirty and
    // forgetting the mask makes the next draw set its own again.
    m_gbufferMask = 0xFFFFFFFFu;
    return S_OK;
}

// Scenes do not nest: a second BeginScene without an EndScene between them is refused, and so is
// an EndScene without a beginning. Both only keep this flag and make no GL call; a successful
// Reset also ends an open scene.
KResult DeviceImpl::BeginScene() {
    if (m_inScene) {
        return DeviceResult::InvalidCall;
    }
    m_inScene = true;
    return S_OK;
}

KResult DeviceImpl::EndScene() {
    if (!m_inScene) {
        return DeviceResult::InvalidCall;
    }
    m_inScene = false;
    return S_OK;
}

// Gives a framebuffer from which the surface can be read as plain single-sampled pixels. If
// temporary comes back as non-zero, the caller owns that renderbuffer and must call
// ForgetRenderbuffer and then delete it, once its reads have been issued. For the back buffer,
// pixels still in the window are moved to the surface first.
KResult DeviceImpl::ResolveForRead(const Surface& surface, GLuint& framebuffer, GLuint& temporary) {
    temporary = 0;
    if (&surface == m_backBuffer.get()) {
        MoveBackBufferOutOfWindow();
    }
    FramebufferKey key;
    key.color[0] = AttachmentOf(&surface);
    if (key.color[0].kind == 0) {
        return DeviceResult::InvalidCall;
    }
    framebuffer = GetFramebuffer(key);
    if (surface.m_desc.multiSampleType == MultisampleType::None) {
        return S_OK;
    }
    // A multisampled surface is resolved into a plain one of the same size first.
    const FormatInfo* info = FindFormat(surface.m_desc.format);
    const GLsizei w = static_cast<GLsizei>(surface.m_desc.width);
    const GLsizei h = static_cast<GLsizei>(surface.m_desc.height);
    glGenRenderbuffers(1, &temporary);
    glBindRenderbuffer(GL_RENDERBUFFER, temporary);
    glRenderbufferStorage(GL_RENDERBUFFER, info->internalFormat, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    m_gl.BindDrawFramebuffer(m_scratchFramebuffer);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              temporary);
    const GLenum buffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &buffer);
    m_gl.BindReadFramebuffer(framebuffer);
    // Blits obey the scissor, which would otherwise cut the resolved picture to the last rectangle
    // set.
    m_gl.Enable(GLState::CapScissorTest, false);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    FramebufferKey resolved;
    resolved.color[0] = Attachment{GL_RENDERBUFFER, temporary, 0};
    // This framebuffer enters the cache under the temporary's name. That is why the caller has to
    // forget the renderbuffer and not merely delete it: the entry would match a later object of
    // the same name.
    framebuffer = GetFramebuffer(resolved);
    m_targetsDirty = true;
    return S_OK;
}

// Refuses copies onto the same surface, depth surfaces, multisampled destinations and destinations
// not made for rendering. The copy itself is one blit, which scales when the rectangles differ in
// size.
KResult DeviceImpl::StretchRect(const std::shared_ptr<Surface>& source, const Rect* sourceRect,
                                const std::shared_ptr<Surface>& dest, const Rect* destRect,
                                std::uint32_t filter) {
    if (IsLost()) {
        return DeviceResult::Lost;
    }
    if (!source || !dest || !source->IsValid() || !dest->IsValid() || source == dest ||
        source->m_kind == Surface::Kind::DepthStencil ||
        dest->m_kind == Surface::Kind::DepthStencil ||
        dest->m_desc.multiSampleType != MultisampleType::None ||
        (dest->m_desc.usage & Usage::RenderTarget) == 0) {
        return DeviceResult::InvalidCall;
    }
    const SurfaceDesc& s = source->m_desc;
    const SurfaceDesc& d = dest->m_desc;
    const Rect from = sourceRect ? *sourceRect
                                 : Rect{0, 0, static_cast<std::int32_t>(s.width),
                                        static_cast<std::int32_t>(s.height)};
    const Rect to = destRect ? *destRect
                             : Rect{0, 0, static_cast<std::int32_t>(d.width),
                                    static_cast<std::int32_t>(d.height)};
    // Rectangles must have an area and lie wholly inside their surface. They are rejected and not
    // clipped, so for a surface 100 wide a right edge of 100 passes and 101 fails.
    auto inside = [](const Rect& r, const SurfaceDesc& desc) {
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
               r.right <= static_cast<std::int32_t>(desc.width) &&
               r.bottom <= static_cast<std::int32_t>(desc.height);
    };
    if (!inside(from, s) || !inside(to, d)) {
        return DeviceResult::InvalidCall;
    }
    EnsureCurrent();
    GLuint readFramebuffer = 0;
    GLuint temporary = 0;
    const bool sameSize = from.right - from.left == to.right - to.left &&
                          from.bottom - from.top == to.bottom - to.top;
    // GLES (WebGL 2) copies out of a multisampled surface only to the very same rectangle.
    const bool sameRect = sameSize && from.left == to.left && from.top == to.top;
    // A multisampled source can be resolved straight into the destination only without scaling and
    // between equal internal formats. Otherwise ResolveForRead makes a single-sampled copy first,
    // and the blit reads from that.
    if (s.multiSampleType != MultisampleType::None && sameSize &&
        (m_profile.Desktop() || sameRect) &&
        FindFormat(s.format)->internalFormat == FindFormat(d.format)->internalFormat) {
        FramebufferKey key;
        key.color[0] = AttachmentOf(source.get());
        readFramebuffer = GetFramebuffer(key);
    } else {
        const KResult result = ResolveForRead(*source, readFramebuffer, temporary);
        if (Failed(result)) {
            return result;
        }
    }
    // The blit writes to the back buffer's own surface, so the back buffer must live there and not
    // in the window, or the result would not be seen.
    if (dest == m_backBuffer) {
        MoveBackBufferOutOfWindow();
    }
    FramebufferKey drawKey;
    drawKey.color[0] = AttachmentOf(dest.get());
    const GLuint drawFramebuffer = GetFramebuffer(drawKey);
    m_gl.BindReadFramebuffer(readFramebuffer);
    m_gl.BindDrawFramebuffer(drawFramebuffer);
    m_gl.Enable(GLState::CapScissorTest, false);
    // Both surfaces keep their first row at GL row 0, so the copy maps rows one to one.
    glBlitFramebuffer(from.left, from.top, from.right, from.bottom, to.left, to.top, to.right,
                      to.bottom, GL_COLOR_BUFFER_BIT,
                      filter == TextureFilter::Linear || filter == TextureFilter::Anisotropic
                          ? GL_LINEAR
                          : GL_NEAREST);
    if (temporary != 0) {
        ForgetRenderbuffer(temporary);
        glDeleteRenderbuffers(1, &temporary);
    }
    m_targetsDirty = true;
    return S_OK;
}

void DeviceImpl::DropIdleBufferCopies() {
    // Now and then rather than every frame: the copies of a buffer whose effect has ended are
    // memory held for nothing until it is drawn again, but finding them means a look at every
    // resource.
    constexpr std::uint64_t kFramesBetweenLooks = 64;
    // Looks on each frame whose number is a multiple of 64. The frame number is passed on, so that
    // each buffer can judge for itself how long it has been idle.
    if (m_presents % kFramesBetweenLooks != 0) {
        return;
    }
    for (Resource* resource : m_resources) {
        if (auto* buffer = dynamic_cast<GpuBuffer*>(resource)) {
            buffer->DropCopyIfIdle(m_presents);
        }
    }
}

// Ends the frame in one of three ways: a headless device just flushes, a back buffer drawn in the
// window is swapped, and one kept in its own surface is copied to the window and then swapped. An
// unusable context marks the device lost, and nothing is shown.
KResult DeviceImpl::Present() {
    if (IsLost()) {
        return DeviceResult::Lost;
    }
    if (m_context->IsUnusable(!m_parameters.windowed)) {
        m_loss = Loss::Lost;
        return DeviceResult::Lost;
    }
    ++m_presents;
    m_handover.FramePresented();
    DropIdleBufferCopies();
    if (!m_context->HasWindow()) {
        // The flush hands the commands to the GL without waiting for them, as there is no buffer
        // swap to do it.
        glFlush();
        return S_OK;
    }
    if (m_backBufferInWindow) {
        // The frame was drawn into the window itself.
        m_context->SwapBuffers();
        ChooseBackBufferHome();
        return S_OK;
    }
    GLuint readFramebuffer = 0;
    GLuint temporary = 0;
    const KResult result = ResolveForRead(*m_backBuffer, readFramebuffer, temporary);
    if (Failed(result)) {
        return result;
    }
    int width = 0;
    int height = 0;
    m_context->GetDrawableSize(width, height);
    m_gl.BindReadFramebuffer(readFramebuffer);
    // Framebuffer 0 is the window's own.
    m_gl.BindDrawFramebuffer(0);
    m_gl.Enable(GLState::CapScissorTest, false);
    // The picture keeps its aspect in a window of another shape, between black bars. The window's
    // rows run from the bottom, the back buffer's from the top: the copy flips.
    const GLint bufferWidth = static_cast<GLint>(m_parameters.backBufferWidth);
    const GLint bufferHeight = static_cast<GLint>(m_parameters.backBufferHeight);
    const PresentArea area = FitBackBuffer(width, height, bufferWidth, bufferHeight);
    // A window of the back buffer's own size gets every pixel from the copy, texel for pixel:
    // no bars to clear and nothing to filter.
    const bool sameSize = width == bufferWidth && height == bufferHeight;
    if (!sameSize) {
        const float black[4] = {0, 0, 0, 1};
        m_gl.ColorMask(0, ColorWrite::All);
        glClearBufferfv(GL_COLOR, 0, black);
    }
    // The destination's vertical edges are given in reverse, which makes the blit flip. For an
    // area at y 100 with height 600 in a window 800 high, the top row goes to 700 and the bottom
    // one to 100.
    glBlitFramebuffer(0, 0, bufferWidth, bufferHeight, area.x, height - area.y, area.x + area.width,
                      height - area.y - area.height, GL_COLOR_BUFFER_BIT,
                      sameSize ? GL_NEAREST : GL_LINEAR);
    ++m_backBufferCopies;
    if (temporary != 0) {
        ForgetRenderbuffer(temporary);
        glDeleteRenderbuffers(1, &temporary);
    }
    m_context->SwapBuffers();
    m_targetsDirty = true;
    m_rasterDirty = true;
    ChooseBackBufferHome();
    return S_OK;
}

// Reads the whole surface as RGBA with 8 bits per channel, so the destination needs width times
// height times 4 bytes. While a pixel pack buffer is bound, GL takes the pointer as an offset into
// that buffer, and null then means its start. The channels come as stored; callers apply
// ApplyReadSwizzle themselves.
KResult DeviceImpl::ReadPixelsOf(const Surface* target, void* destination) {
    if (target == nullptr || !target->IsValid() || target->m_kind == Surface::Kind::DepthStencil) {
        return DeviceResult::InvalidCall;
    }
    EnsureCurrent();
    GLuint framebuffer = 0;
    GLuint temporary = 0;
    const KResult result = ResolveForRead(*target, framebuffer, temporary);
    if (Failed(result)) {
        return result;
    }
    m_gl.BindReadFramebuffer(framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(target->m_desc.width),
                 static_cast<GLsizei>(target->m_desc.height), GL_RGBA, GL_UNSIGNED_BYTE,
                 destination);
    if (temporary != 0) {
        // The read is ordered before the deletion, also into a pixel buffer.
        ForgetRenderbuffer(temporary);
        glDeleteRenderbuffers(1, &temporary);
    }
    return S_OK;
}

KResult DeviceImpl::ReadRenderTarget(const std::shared_ptr<Surface>& surface, Image& image) {
    const Surface* target = surface ? surface.get() : m_backBuffer.get();
    if (target == nullptr || !target->IsValid() || target->m_kind == Surface::Kind::DepthStencil) {
        return DeviceResult::InvalidCall;
    }
    // The image is replaced before the read, so a read that fails leaves an image of the right
    // size without the surface's pixels.
    image = Image(target->m_desc.width, target->m_desc.height);
    const KResult read = ReadPixelsOf(target, image.GetPixels().data());
    if (Failed(read)) {
        return read;
    }
    ApplyReadSwizzle(target->m_desc.format, image);
    return S_OK;
}

KResult DeviceImpl::QueueBackBufferRead(std::uint32_t slot) {
    const Surface* target = m_backBuffer.get();
    if (slot >= m_readBuffers.size() || target == nullptr || !target->IsValid()) {
        return DeviceResult::InvalidCall;
    }
    EnsureCurrent();
    PackBuffer& buffer = m_readBuffers[slot];
    // RGBA at 4 bytes per pixel: a back buffer of 640 by 480 needs 1228800 bytes.
    const std::size_t bytes =
        static_cast<std::size_t>(target->m_desc.width) * target->m_desc.height * 4;
    // Outside the desktop profile the pixels are read at once into the slot's memory, so the wait
    // happens here. Taking them later is then a plain copy.
    if (!m_profile.Desktop()) {
        buffer.pixels.resize(bytes);
        const KResult read = ReadPixelsOf(target, buffer.pixels.data());
        buffer.width = target->m_desc.width;
        buffer.height = target->m_desc.height;
        buffer.format = target->m_desc.format;
        buffer.bytes = bytes;
        buffer.queued = Succeeded(read);
        return read;
    }
    if (buffer.name == 0) {
        glGenBuffers(1, &buffer.name);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer.name);
    // The storage is kept from frame to frame and made again only when the back buffer's size in
    // bytes changes.
    if (buffer.bytes != bytes) {
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
        buffer.bytes = bytes;
    }
    // Null is offset 0 in the bound pack buffer. The read is queued with the other GL work and
    // need not finish before the call returns.
    const KResult read = ReadPixelsOf(target, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Size and format are stored with the slot, because a reset may change or replace the back
    // buffer before the pixels are taken.
    buffer.width = target->m_desc.width;
    buffer.height = target->m_desc.height;
    buffer.format = target->m_desc.format;
    buffer.queued = Succeeded(read);
    return read;
}

KResult DeviceImpl::TakeBackBufferRead(std::uint32_t slot, Image& image) {
    if (slot >= m_readBuffers.size() || !m_readBuffers[slot].queued) {
        return DeviceResult::InvalidCall;
    }
    EnsureCurrent();
    PackBuffer& buffer = m_readBuffers[slot];
    // The slot counts as emptied from here on, even if the mapping below fails, so each queued
    // read can be taken once.
    buffer.queued = false;
    // An image that already has the right size is reused, which saves an allocation per frame for
    // a caller that passes the same one.
    if (image.GetWidth() != buffer.width || image.GetHeight() != buffer.height) {
        image = Image(buffer.width, buffer.height);
    }
    if (!m_profile.Desktop()) {
        std::memcpy(image.GetPixels().data(), buffer.pixels.data(), buffer.bytes);
        ApplyReadSwizzle(buffer.format, image);
        return S_OK;
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer.name);
    // Mapping for reading waits until the queued copy has finished. This is where the time goes if
    // the slot is taken too soon.
    const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0,
                                          static_cast<GLsizeiptr>(buffer.bytes), GL_MAP_READ_BIT);
    if (mapped != nullptr) {
        std::memcpy(image.GetPixels().data(), mapped, buffer.bytes);
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (mapped == nullptr) {
        return E_FAIL;
    }
    ApplyReadSwizzle(buffer.format, image);
    return S_OK;
}

void DeviceImpl::ApplyReadSwizzle(std::uint32_t format, Image& image) {
    // Channels a format lacks read as the device defines them, as a texture of it would.
    const FormatInfo* info = FindFormat(format);
    // When the format stores its channels in plain RGBA order there is nothing to do, and the pass
    // over all pixels is skipped.
    const bool identity = info->swizzle[0] == GL_RED && info->swizzle[1] == GL_GREEN &&
                          info->swizzle[2] == GL_BLUE && info->swizzle[3] == GL_ALPHA;
    if (!identity) {
        auto& pixels = image.GetPixels();
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
            // The four stored values are copied first, since an output channel may overwrite one
            // that is still needed. With the swizzle blue, green, red, one, the pixel 10, 20, 30,
            // 40 becomes 30, 20, 10, 255.
            const std::uint8_t in[4] = {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
            for (int c = 0; c < 4; ++c) {
                switch (info->swizzle[c]) {
                    case GL_RED:
                        pixels[i + c] = in[0];
                        break;
                    case GL_GREEN:
                        pixels[i + c] = in[1];
                        break;
                    case GL_BLUE:
                        pixels[i + c] = in[2];
                        break;
                    case GL_ALPHA:
                        pixels[i + c] = in[3];
                        break;
                    case GL_ZERO:
                        pixels[i + c] = 0;
                        break;
                    // What remains is GL_ONE, full intensity, which makes a format without alpha
                    // read as opaque.
                    default:
                        pixels[i + c] = 255;
                        break;
                }
            }
        }
    }
}

// The number of presents is a difference, because the running count is never set back:
// DropIdleBufferCopies times its looks by it.
DeviceStatistics DeviceImpl::GetStatistics() const {
    return DeviceStatistics{m_draws,
                            m_programHits,
                            m_programMisses,
                            m_gl.changes,
                            m_gl.filtered,
                            m_backBufferCopies,
                            m_handover.GetHandovers(),
                            m_presents - m_presentsAtStatisticsReset};
}

// Sets the counters to zero, those kept by the state cache and the handover included. For presents
// the current count is remembered as the new starting point.
void DeviceImpl::ResetStatistics() {
    m_draws = 0;
    m_programHits = 0;
    m_programMisses = 0;
    m_gl.changes = 0;
    m_gl.filtered = 0;
    m_backBufferCopies = 0;
    m_handover.ResetHandovers();
    m_presentsAtStatisticsReset = m_presents;
}

} // namespace Platform

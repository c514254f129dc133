/*
 * Puts a thin public layer over DeviceImpl, which does the real work. Apart from the constructor,
 * the destructor and the work handover pair, a call takes the same path: EnsureCurrent() on the
 * implementation first, then the method of the same name with the arguments unchanged. That order
 * matters because a GL call acts on whichever context is current on its thread. Arguments are not
 * checked and results are not altered here, so KResult codes and output arguments reach the caller
 * as the implementation left them. The sole state is the m_impl pointer, which the forwarding
 * methods dereference without a test.
 */
#include "Platform/GL/Device.h"

#include "Platform/GL/DeviceImpl.h"

namespace Platform {

// Takes sole ownership: the caller's pointer is empty afterwards. An empty one is accepted here
// and survives destruction, but no other method may be called on such a device.
Device::Device(std::unique_ptr<DeviceImpl> impl) : m_impl(std::move(impl)) {}

// Defined where DeviceImpl.h is included, since destroying the unique_ptr needs the complete type.
// The body runs before the members are destroyed, so m_impl still points at the implementation
// during the release.
Device::~Device() {
    // What the device's own state still holds dies first, while GetImpl() still answers: those
    // objects reach back through it as they go, and a unique_ptr may forget its object before
    // destroying it (libc++'s does).
    if (m_impl) {
        m_impl->ReleaseHeldObjects();
    }
}

// EnsureCurrent() comes before even a plain status query, so a caller may poll without first
// arranging the context itself.
KResult Device::TestCooperativeLevel() {
    m_impl->EnsureCurrent();
    return m_impl->TestCooperativeLevel();
}

// The parameters are passed as a non-const reference, so the implementation can write into the
// caller's own structure; pass a copy if the requested values must be kept.
KResult Device::Reset(PresentParameters& parameters) {
    m_impl->EnsureCurrent();
    return m_impl->Reset(parameters);
}

// A const method can still call EnsureCurrent(), because the constness covers the unique_ptr and
// not the object behind it. The reference is handed on without a copy, so copy the values if they
// must outlive the device.
const PresentParameters& Device::GetPresentParameters() const {
    m_impl->EnsureCurrent();
    return m_impl->GetPresentParameters();
}

// rectCount and rects are forwarded as a pair without being compared, so the array must hold at
// least as many entries as the count says.
KResult Device::Clear(std::uint32_t rectCount, const Rect* rects, std::uint32_t flags,
                      std::uint32_t color, float z, std::uint32_t stencil) {
    m_impl->EnsureCurrent();
    return m_impl->Clear(rectCount, rects, flags, color, z, stencil);
}

KResult Device::BeginScene() {
    m_impl->EnsureCurrent();
    return m_impl->BeginScene();
}

KResult Device::EndScene() {
    m_impl->EnsureCurrent();
    return m_impl->EndScene();
}

KResult Device::Present() {
    m_impl->EnsureCurrent();
    return m_impl->Present();
}

// The implementation writes directly into the caller's shared_ptr. Nothing is cleared here
// beforehand, so test the result before using the surface: the pointer may still hold what it held
// before the call.
KResult Device::GetBackBuffer(std::uint32_t index, std::shared_ptr<Surface>& surface) {
    m_impl->EnsureCurrent();
    return m_impl->GetBackBuffer(index, surface);
}

KResult Device::GetRenderTarget(std::uint32_t index, std::shared_ptr<Surface>& surface) {
    m_impl->EnsureCurrent();
    return m_impl->GetRenderTarget(index, surface);
}

// Passing the shared_ptr by const reference leaves its use count alone at this level; whether the
// surface is held on to is decided in the implementation. A null pointer is forwarded like any
// other.
KResult Device::SetRenderTarget(std::uint32_t index, const std::shared_ptr<Surface>& surface) {
    m_impl->EnsureCurrent();
    return m_impl->SetRenderTarget(index, surface);
}

KResult Device::GetDepthStencilSurface(std::shared_ptr<Surface>& surface) {
    m_impl->EnsureCurrent();
    return m_impl->GetDepthStencilSurface(surface);
}

KResult Device::SetDepthStencilSurface(const std::shared_ptr<Surface>& surface) {
    m_impl->EnsureCurrent();
    return m_impl->SetDepthStencilSurface(surface);
}

// The rectangles are pointers so that either can be left out; a null reaches the implementation as
// null and is not replaced here by the full surface size.
KResult Device::StretchRect(const std::shared_ptr<Surface>& source, const Rect* sourceRect,
                            const std::shared_ptr<Surface>& dest, const Rect* destRect,
                            std::uint32_t filter) {
    m_impl->EnsureCurrent();
    return m_impl->StretchRect(source, sourceRect, dest, destRect, filter);
}

// Six neighbouring arguments share one integer type, so two swapped by mistake still compile. Keep
// the order identical in the declaration, here and in DeviceImpl.
KResult Device::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                              std::uint32_t usage, std::uint32_t format, std::uint32_t pool,
                              std::shared_ptr<Texture>& texture) {
    m_impl->EnsureCurrent();
    return m_impl->CreateTexture(width, height, levels, usage, format, pool, texture);
}

KResult Device::CreateRenderTarget(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                   std::uint32_t multiSample, std::uint32_t multiSampleQuality,
                                   bool lockable, std::shared_ptr<Surface>& surface) {
    m_impl->EnsureCurrent();
    return m_impl->CreateRenderTarget(width, height, format, multiSample, multiSampleQuality,
                                      lockable, surface);
}

KResult Device::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height,
                                          std::uint32_t format, std::uint32_t multiSample,
                                          std::uint32_t multiSampleQuality,
                                          std::shared_ptr<Surface>& surface) {
    m_impl->EnsureCurrent();
    return m_impl->CreateDepthStencilSurface(width, height, format, multiSample, multiSampleQuality,
                                             surface);
}

KResult Device::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                   std::uint32_t pool, std::shared_ptr<VertexBuffer>& buffer) {
    m_impl->EnsureCurrent();
    return m_impl->CreateVertexBuffer(length, usage, fvf, pool, buffer);
}

KResult Device::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t format,
                                  std::uint32_t pool, std::shared_ptr<IndexBuffer>& buffer) {
    m_impl->EnsureCurrent();
    return m_impl->CreateIndexBuffer(length, usage, format, pool, buffer);
}

KResult Device::CreateVertexDeclaration(const VertexElement* elements,
                                        std::shared_ptr<VertexDeclaration>& declaration) {
    m_impl->EnsureCurrent();
    return m_impl->CreateVertexDeclaration(elements, declaration);
}

KResult Device::CreateTextureFromFile(const std::string& path, std::shared_ptr<Texture>& texture,
                                      ImageInfo* info) {
    m_impl->EnsureCurrent();
    return m_impl->CreateTextureFromFile(path, texture, info);
}

// No copy of the bytes is made at this level, so data must stay readable for size bytes at least
// until the call returns.
KResult Device::CreateTextureFromFileInMemory(const void* data, std::size_t size,
                                              std::shared_ptr<Texture>& texture, ImageInfo* info) {
    m_impl->EnsureCurrent();
    return m_impl->CreateTextureFromFileInMemory(data, size, texture, info);
}

KResult Device::SetRenderState(std::uint32_t state, std::uint32_t value) {
    m_impl->EnsureCurrent();
    return m_impl->SetRenderState(state, value);
}

// The value comes back through the reference and the return code tells only of success, so the two
// must not be confused: both are integers in spirit, but only value holds the state.
KResult Device::GetRenderState(std::uint32_t state, std::uint32_t& value) const {
    m_impl->EnsureCurrent();
    return m_impl->GetRenderState(state, value);
}

KResult Device::SetSamplerState(std::uint32_t sampler, std::uint32_t type, std::uint32_t value) {
    m_impl->EnsureCurrent();
    return m_impl->SetSamplerState(sampler, type, value);
}

KResult Device::GetSamplerState(std::uint32_t sampler, std::uint32_t type,
                                std::uint32_t& value) const {
    m_impl->EnsureCurrent();
    return m_impl->GetSamplerState(sampler, type, value);
}

KResult Device::SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value) {
    m_impl->EnsureCurrent();
    return m_impl->SetTextureStageState(stage, type, value);
}

KResult Device::GetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                     std::uint32_t& value) const {
    m_impl->EnsureCurrent();
    return m_impl->GetTextureStageState(stage, type, value);
}

KResult Device::SetTexture(std::uint32_t stage, const std::shared_ptr<Texture>& texture) {
    m_impl->EnsureCurrent();
    return m_impl->SetTexture(stage, texture);
}

KResult Device::GetTexture(std::uint32_t stage, std::shared_ptr<Texture>& texture) const {
    m_impl->EnsureCurrent();
    return m_impl->GetTexture(stage, texture);
}

KResult Device::SetTransform(std::uint32_t type, const Matrix& matrix) {
    m_impl->EnsureCurrent();
    return m_impl->SetTransform(type, matrix);
}

KResult Device::GetTransform(std::uint32_t type, Matrix& matrix) const {
    m_impl->EnsureCurrent();
    return m_impl->GetTransform(type, matrix);
}

KResult Device::SetMaterial(const Material& material) {
    m_impl->EnsureCurrent();
    return m_impl->SetMaterial(material);
}

KResult Device::GetMaterial(Material& material) const {
    m_impl->EnsureCurrent();
    return m_impl->GetMaterial(material);
}

KResult Device::SetLight(std::uint32_t index, const Light& light) {
    m_impl->EnsureCurrent();
    return m_impl->SetLight(index, light);
}

KResult Device::GetLight(std::uint32_t index, Light& light) const {
    m_impl->EnsureCurrent();
    return m_impl->GetLight(index, light);
}

KResult Device::LightEnable(std::uint32_t index, bool enable) {
    m_impl->EnsureCurrent();
    return m_impl->LightEnable(index, enable);
}

KResult Device::GetLightEnable(std::uint32_t index, bool& enable) const {
    m_impl->EnsureCurrent();
    return m_impl->GetLightEnable(index, enable);
}

KResult Device::SetViewport(const Viewport& viewport) {
    m_impl->EnsureCurrent();
    return m_impl->SetViewport(viewport);
}

KResult Device::GetViewport(Viewport& viewport) const {
    m_impl->EnsureCurrent();
    return m_impl->GetViewport(viewport);
}

// Begin hands back only a result code; the block object arrives through EndStateBlock(). The
// pairing of the two is not tracked at this level.
KResult Device::BeginStateBlock() {
    m_impl->EnsureCurrent();
    return m_impl->BeginStateBlock();
}

KResult Device::EndStateBlock(std::shared_ptr<StateBlock>& block) {
    m_impl->EnsureCurrent();
    return m_impl->EndStateBlock(block);
}

KResult Device::SetStreamSource(std::uint32_t stream, const std::shared_ptr<VertexBuffer>& buffer,
                                std::uint32_t offset, std::uint32_t stride) {
    m_impl->EnsureCurrent();
    return m_impl->SetStreamSource(stream, buffer, offset, stride);
}

KResult Device::SetIndices(const std::shared_ptr<IndexBuffer>& buffer) {
    m_impl->EnsureCurrent();
    return m_impl->SetIndices(buffer);
}

KResult Device::SetFVF(std::uint32_t fvf) {
    m_impl->EnsureCurrent();
    return m_impl->SetFVF(fvf);
}

KResult Device::GetFVF(std::uint32_t& fvf) const {
    m_impl->EnsureCurrent();
    return m_impl->GetFVF(fvf);
}

KResult Device::SetVertexDeclaration(const std::shared_ptr<VertexDeclaration>& declaration) {
    m_impl->EnsureCurrent();
    return m_impl->SetVertexDeclaration(declaration);
}

KResult Device::DrawPrimitive(std::uint32_t type, std::uint32_t startVertex,
                              std::uint32_t primitiveCount) {
    m_impl->EnsureCurrent();
    return m_impl->DrawPrimitive(type, startVertex, primitiveCount);
}

// baseVertex is the one signed argument and must stay so along the whole path: as a 32-bit
// unsigned number, -1 would turn into 4294967295.
KResult Device::DrawIndexedPrimitive(std::uint32_t type, std::int32_t baseVertex,
                                     std::uint32_t minIndex, std::uint32_t vertexCount,
                                     std::uint32_t startIndex, std::uint32_t primitiveCount) {
    m_impl->EnsureCurrent();
    return m_impl->DrawIndexedPrimitive(type, baseVertex, minIndex, vertexCount, startIndex,
                                        primitiveCount);
}

// The vertices come as a bare pointer without a byte size, so their extent can only follow from
// type, primitiveCount and stride; those three must match the memory.
KResult Device::DrawPrimitiveUP(std::uint32_t type, std::uint32_t primitiveCount,
                                const void* vertices, std::uint32_t stride) {
    m_impl->EnsureCurrent();
    return m_impl->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
}

// Indices and vertices are both untyped pointers, so exchanging them would compile. Each is
// followed by its own description: the index format after the indices, the stride after the
// vertices.
KResult Device::DrawIndexedPrimitiveUP(std::uint32_t type, std::uint32_t minIndex,
                                       std::uint32_t vertexCount, std::uint32_t primitiveCount,
                                       const void* indices, std::uint32_t indexFormat,
                                       const void* vertices, std::uint32_t stride) {
    m_impl->EnsureCurrent();
    return m_impl->DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices,
                                          indexFormat, vertices, stride);
}

KResult Device::GetDeviceCaps(Caps& caps) const {
    m_impl->EnsureCurrent();
    return m_impl->GetDeviceCaps(caps);
}

KResult Device::ReadRenderTarget(const std::shared_ptr<Surface>& surface, Image& image) {
    m_impl->EnsureCurrent();
    return m_impl->ReadRenderTarget(surface, image);
}

// Only a slot number goes in and no image comes out; TakeBackBufferRead() delivers the image, and
// the slot is what links the two calls.
KResult Device::QueueBackBufferRead(std::uint32_t slot) {
    m_impl->EnsureCurrent();
    return m_impl->QueueBackBufferRead(slot);
}

KResult Device::TakeBackBufferRead(std::uint32_t slot, Image& image) {
    m_impl->EnsureCurrent();
    return m_impl->TakeBackBufferRead(slot, image);
}

// The program is a bare number, unlike the shared_ptr resources above, so passing it here does
// nothing to keep the program alive.
KResult Device::SetShaderProgram(unsigned int program) {
    m_impl->EnsureCurrent();
    return m_impl->SetShaderProgram(program);
}

// Returning a void expression is legal in a void function; it keeps the shape of the other
// forwarders and yields no value.
void Device::ForceDeviceLoss(std::uint32_t lostPolls) {
    m_impl->EnsureCurrent();
    return m_impl->ForceDeviceLoss(lostPolls);
}

// Returned by value, so the caller holds a snapshot that a later ResetStatistics() does not
// change.
DeviceStatistics Device::GetStatistics() const {
    m_impl->EnsureCurrent();
    return m_impl->GetStatistics();
}

void Device::ResetStatistics() {
    m_impl->EnsureCurrent();
    return m_impl->ResetStatistics();
}

void Device::ForgetShaderProgram(unsigned int program) {
    m_impl->EnsureCurrent();
    m_impl->ForgetShaderProgram(program);
}

void Device::SetConstantFragments(bool on) {
    m_impl->EnsureCurrent();
    m_impl->SetConstantFragments(on);
}

// Forwards without EnsureCurrent(), as does its getter, so switching or reading this setting does
// not itself ask for the context. Adding the call for uniformity would change that.
void Device::SetWorkHandover(bool on) {
    m_impl->SetWorkHandover(on);
}

bool Device::GetWorkHandover() const {
    return m_impl->GetWorkHandover();
}

} // namespace Platform

// Device states in the original numbers: defaults, setters and getters, and state blocks.
#include <cmath>
#include <cstring>

#include "Platform/GL/DeviceImpl.h"
#include "Platform/GL/IndexBuffer.h"
#include "Platform/GL/StateBlock.h"
#include "Platform/GL/Surface.h"
#include "Platform/GL/Texture.h"
#include "Platform/GL/VertexBuffer.h"
#include "Platform/GL/VertexDeclaration.h"

namespace Platform {

namespace {

// Keeps the device's states as plain numbers and objects, and marks what has to be refreshed after
// a change. Most setters check their arguments, then either add an entry to the state block being
// recorded, leaving the device as it is, or write the member and raise a dirty flag or a group's
// version. Getters read the members, so they do not see values that are only being recorded.
// ApplyStateBlock replays a block through the same setters, so replayed values get the same checks
// and the same marking. States that hold floats are stored as their bit patterns.
std::uint32_t FloatBits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

// Writes the members directly instead of going through the setters, so it works the same during a
// recording, and then marks everything as changed. It reads m_parameters, which must be filled in
// before. The viewport, the render targets and a recording in progress are left as they are.
void DeviceImpl::ResetStates() {
    using namespace RenderState;
    auto& rs = m_renderStates;
    // Clearing first means that each state not named below starts at 0.
    rs.fill(0);
    rs[ZEnable] = m_parameters.enableAutoDepthStencil ? 1 : 0;
    rs[FillMode] = Fill::Solid;
    rs[ShadeMode] = Shade::Gouraud;
    rs[ZWriteEnable] = 1;
    rs[LastPixel] = 1;
    rs[SrcBlend] = Blend::One;
    rs[DestBlend] = Blend::Zero;
    rs[CullMode] = Cull::CounterClockwise;
    rs[ZFunc] = CompareFunc::LessEqual;
    rs[AlphaFunc] = CompareFunc::Always;
    // The array holds 32-bit integers, so a float goes in as its bits: 1.0f is stored as
    // 0x3F800000, not as 1.
    rs[FogEnd] = FloatBits(1.0f);
    rs[FogDensity] = FloatBits(1.0f);
    rs[StencilFail] = rs[StencilZFail] = rs[StencilPass] = StencilOp::Keep;
    rs[StencilFunc] = CompareFunc::Always;
    rs[StencilMask] = rs[StencilWriteMask] = 0xFFFFFFFFu;
    rs[TextureFactor] = 0xFFFFFFFFu;
    rs[Clipping] = 1;
    rs[Lighting] = 1;
    rs[ColorVertex] = 1;
    rs[LocalViewer] = 1;
    rs[DiffuseMaterialSource] = MaterialSource::Color1;
    rs[SpecularMaterialSource] = MaterialSource::Color2;
    rs[PointSize] = FloatBits(1.0f);
    rs[MultisampleAntialias] = 1;
    rs[ColorWriteEnable] = rs[ColorWriteEnable1] = rs[ColorWriteEnable2] = rs[ColorWriteEnable3] =
        ColorWrite::All;
    rs[RenderState::BlendOp] = BlendOp::Add;
    rs[BlendFactor] = 0xFFFFFFFFu;
    rs[SrcBlendAlpha] = Blend::One;
    rs[DestBlendAlpha] = Blend::Zero;
    rs[BlendOpAlpha] = BlendOp::Add;

    // Samplers and texture stages share one count, so a single loop sets up both, along with the
    // stage's texture matrix.
    for (std::uint32_t s = 0; s < MaxTextureStages; ++s) {
        std::uint32_t* sampler = m_samplerStates[s];
        for (std::uint32_t i = 0; i < SamplerState::Count; ++i) {
            sampler[i] = 0;
        }
        sampler[SamplerState::AddressU] = sampler[SamplerState::AddressV] =
            sampler[SamplerState::AddressW] = TextureAddress::Wrap;
        sampler[SamplerState::MagFilter] = sampler[SamplerState::MinFilter] = TextureFilter::Point;
        sampler[SamplerState::MipFilter] = TextureFilter::None;
        sampler[SamplerState::MaxAnisotropy] = 1;

        std::uint32_t* stage = m_stageStates[s];
        for (std::uint32_t i = 0; i < TextureStageState::Count; ++i) {
            stage[i] = 0;
        }
        // Only stage 0 starts out active; the others are disabled until their operations are set.
        stage[TextureStageState::ColorOp] = s == 0 ? TextureOp::Modulate : TextureOp::Disable;
        stage[TextureStageState::ColorArg1] = TextureArg::Texture;
        stage[TextureStageState::ColorArg2] = TextureArg::Current;
        stage[TextureStageState::AlphaOp] = s == 0 ? TextureOp::SelectArg1 : TextureOp::Disable;
        stage[TextureStageState::AlphaArg1] = TextureArg::Texture;
        stage[TextureStageState::AlphaArg2] = TextureArg::Current;
        // Each stage starts with the texture coordinate set of its own number: stage 2 reads set
        // 2.
        stage[TextureStageState::TexCoordIndex] = s;
        stage[TextureStageState::ColorArg0] = TextureArg::Current;
        stage[TextureStageState::AlphaArg0] = TextureArg::Current;
        stage[TextureStageState::ResultArg] = TextureArg::Current;
        m_textureMatrices[s] = Matrix::Identity();
    }
    m_world = m_view = m_projection = Matrix::Identity();
    m_material = Material{};
    m_lights = {};
    m_lightEnabled = {};
    m_textures = {};
    m_stream.reset();
    m_streamOffset = m_streamStride = 0;
    m_indices.reset();
    m_fvf = 0;
    m_declaration.reset();
    m_userProgram = 0;
    // The members were written without comparing old and new values, so every flag is raised.
    m_keyDirty = m_rasterDirty = m_targetsDirty = m_layoutDirty = m_derivedDirty = true;
    // One bit for each sampler, as SetSamplerState sets them: 0xFF marks samplers 0 to 7.
    m_samplersDirty = 0xFF;
    // Versions count up instead of returning to a start value, so a number remembered from before
    // the reset no longer matches.
    for (auto& version : m_versions) {
        ++version;
    }
}

// Sorts a changed state by what depends on it: the key, the version of one group of values, or the
// raster state. It looks only at the state's number, not at its value. A state that is missing
// from the lists counts as raster state, so one that feeds the key or a group has to be added to
// its case here.
void DeviceImpl::OnRenderStateChanged(std::uint32_t state) {
    using namespace RenderState;
    switch (state) {
        case Lighting:
        case SpecularEnable:
        case LocalViewer:
        case ColorVertex:
        case NormalizeNormals:
        case DiffuseMaterialSource:
        case SpecularMaterialSource:
        case AmbientMaterialSource:
        case EmissiveMaterialSource:
        case FogEnable:
        case FogVertexMode:
        case FogTableMode:
        case RangeFogEnable:
        case AlphaTestEnable:
        case AlphaFunc:
            m_keyDirty = true;
            break;
        // The ambient colour is counted with the lights, so changing it outdates the same group as
        // SetLight does.
        case Ambient:
            ++m_versions[GroupLights];
            break;
        case FogColor:
        case FogStart:
        case FogEnd:
        case FogDensity:
            ++m_versions[GroupFog];
            break;
        case TextureFactor:
        case AlphaRef:
        case PointSize:
            ++m_versions[GroupFactor];
            break;
        default:
            m_rasterDirty = true;
            break;
    }
}

// Any number below Count is accepted and stored, whether or not it has a case of its own in
// OnRenderStateChanged.
KResult DeviceImpl::SetRenderState(std::uint32_t state, std::uint32_t value) {
    if (state >= RenderState::Count) {
        return DeviceResult::InvalidCall;
    }
    if (m_recording) {
        // A plain number fits in the entry's value, so the payload stays unused. The second key is
        // 0 because the state number alone identifies the entry.
        Record(static_cast<std::uint8_t>(StateBlock::Op::RenderState), state, 0,
               [&](StateBlock&, std::uint32_t& v, std::uint32_t&) { v = value; });
        return S_OK;
    }
    // Setting the value that is already there raises no flag, so repeated calls cause no refresh.
    if (m_renderStates[state] != value) {
        m_renderStates[state] = value;
        OnRenderStateChanged(state);
    }
    return S_OK;
}

KResult DeviceImpl::GetRenderState(std::uint32_t state, std::uint32_t& value) const {
    if (state >= RenderState::Count) {
        return DeviceResult::InvalidCall;
    }
    value = m_renderStates[state];
    return S_OK;
}

KResult DeviceImpl::SetSamplerState(std::uint32_t sampler, std::uint32_t type,
                                    std::uint32_t value) {
    // Type 0 is refused here but allowed in GetSamplerState, where it reads the slot that
    // ResetStates cleared.
    if (sampler >= MaxTextureStages || type == 0 || type >= SamplerState::Count) {
        return DeviceResult::InvalidCall;
    }
    if (m_recording) {
        Record(static_cast<std::uint8_t>(StateBlock::Op::SamplerState), sampler, type,
               [&](StateBlock&, std::uint32_t& v, std::uint32_t&) { v = value; });
        return S_OK;
    }
    if (m_samplerStates[sampler][type] != value) {
        m_samplerStates[sampler][type] = value;
        // Marks this sampler alone: sampler 3 sets bit 3, which is 0x08, and keeps the bits
        // already set.
        m_samplersDirty |= 1u << sampler;
    }
    return S_OK;
}

KResult DeviceImpl::GetSamplerState(std::uint32_t sampler, std::uint32_t type,
                                    std::uint32_t& value) const {
    if (sampler >= MaxTextureStages || type >= SamplerState::Count) {
        return DeviceResult::InvalidCall;
    }
    value = m_samplerStates[sampler][type];
    return S_OK;
}

KResult DeviceImpl::SetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                         std::uint32_t value) {
    if (stage >= MaxTextureStages || type == 0 || type >= TextureStageState::Count) {
        return DeviceResult::InvalidCall;
    }
    if (m_recording) {
        Record(static_cast<std::uint8_t>(StateBlock::Op::StageState), stage, type,
               [&](StateBlock&, std::uint32_t& v, std::uint32_t&) { v = value; });
        return S_OK;
    }
    if (m_stageStates[stage][type] != value) {
        m_stageStates[stage][type] = value;
        // A changed stage state marks the key for all stages together; there are no bits per stage
        // as there are for samplers.
        m_keyDirty = true;
    }
    return S_OK;
}

KResult DeviceImpl::GetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                         std::uint32_t& value) const {
    if (stage >= MaxTextureStages || type >= TextureStageState::Count) {
        return DeviceResult::InvalidCall;
    }
    value = m_stageStates[stage][type];
    return S_OK;
}

KResult DeviceImpl::SetTexture(std::uint32_t stage, const std::shared_ptr<Texture>& texture) {
    // A null texture is allowed and unbinds the stage; one that is no longer valid is refused.
    if (stage >= MaxTextureStages || (texture && !texture->IsValid())) {
        return DeviceResult::InvalidCall;
    }
    if (m_recording) {
        Record(static_cast<std::uint8_t>(StateBlock::Op::Texture), stage, 0,
               [&](StateBlock& block, std::uint32_t&, std::uint32_t& payload) {
                   // A payload of 0xFFFFFFFF means that the entry has no object in the block yet.
                   // The first call appends the texture and keeps its index; a later one for the
                   // same stage replaces it there. Setting stages 0, 1 and 0 again leaves two
                   // textures, with the last one at index 0. The other setters that record objects
                   // work the same way.
                   if (payload == 0xFFFFFFFFu) {
                       payload = static_cast<std::uint32_t>(block.m_textures.size());
                       block.m_textures.push_back(texture);
                   } else {
                       block.m_textures[payload] = texture;
                   }
               });
        return S_OK;
    }
    // Raises no flag and no version, so the change shows only to code that reads m_textures again.
    m_textures[stage] = texture;
    return S_OK;
}

KResult DeviceImpl::GetTexture(std::uint32_t stage, std::shared_ptr<Texture>& texture) const {
    if (stage >= MaxTextureStages) {
        return DeviceResult::InvalidCall;
    }
    texture = m_textures[stage];
    return S_OK;
}

// The target is looked up before the recording check, so an unknown type is refused while
// recording as well and never gets into a block.
KResult DeviceImpl::SetTransform(std::uint32_t type, const Matrix& matrix) {
    Matrix* target = nullptr;
    if (type == TransformType::World) {
        target = &m_world;
    } else if (type == TransformType::View) {
        target = &m_view;
    } else if (type == TransformType::Projection) {
        target = &m_projection;
    } else if (type >= TransformType::Texture0 && type <= TransformType::Texture7) {
        // The index is the distance from Texture0, which relies on the eight constants being
        // consecutive.
        target = &m_textureMatrices[type - TransformType::Texture0];
    } else {
        return DeviceResult::InvalidCall;
    }
    if (m_recording) {
        Record(static_cast<std::uint8_t>(StateBlock::Op::Transform), type, 0,
               [&](StateBlock& block, std::uint32_t&, std::uint32_t& payload) {
                   if (payload == 0xFFFFFFFFu) {
                       payload = static_cast<std::uint32_t>(block.m_matrices.size());
                       block.m_matrices.push_back(matrix);
                   } else {
                       block.m_matrices[payload] = matrix;
                   }
               });
        return S_OK;
    }
    *target = matrix;
    // Texture matrices have a group of their own. World, view and projection also outdate the
    // values derived from them.
    if (type >= TransformType::Texture0 && type <= TransformType::Texture7) {
        ++m_versions[GroupTexMatrix];
    } else {
        m_derivedDirty = true;
        ++m_versions[GroupTransform];
        if (type == TransformType::View) {
            ++m_versions[GroupLights]; // lights are given in world space
        }
    }
    return S_OK;
}

KResult DeviceImpl::GetTransform(std::uint32_t type, Matrix& matrix) const {
    if (type == TransformType::World) {
        matrix = m_world;
    } else if (type == TransformType::View) {
        matrix = m_view;
    } else if (type == TransformType::Projection) {
        matrix = m_projection;
    } else if (type >= TransformType::Texture0 && type <= TransformType::Texture7) {
        matrix = m_textureMatrices[type - TransformType::Texture0];
    } else {
        return DeviceResult::InvalidCall;
    }
    return S_OK;
}

KResult DeviceImpl::SetMaterial(const Material& material) {
    // There is nothing to check and only one material, so both keys are 0 and a block holds at
    // most one material entry.
    if (m_recording) {
        Record(static_cast<std::uint8_t>(StateBlock::Op::Material), 0, 0,
               [&](StateBlock& block, std::uint32_t&, std::uint32_t& payload) {
                   if (payload == 0xFFFFFFFFu) {
                       payload = static_cast<std::uint32_t>(block.m_materials.size());
                       block.m_materials.push_back(material);
                   } else {
                       block.m_materials[payload] = material;
                   }
               });
        return S_OK;
    }
    // Stored without comparing, so the version goes up even when the material is the same.
    m_material = material;
    ++m_versions[GroupMaterial];
    return S_OK;
}

KResult DeviceImpl::GetMaterial(Material& material) const {
    material = m_material;
    return S_OK;
}

KResult DeviceImpl::SetLight(std::uint32_t index, const Light& light) {
    // The range must be finite and not negative. A NaN passes the comparison with 0 and is caught
    // by isfinite, as is infinity.
    if (index >= MaxLights || light.type < LightType::Point ||
        light.type > LightType::Directional || light.range < 0.0f || !std::isfinite(light.range)) {
        return DeviceResult::InvalidCall;
    }
    if (m_recording) {
        Record(static_cast<std::uint8_t>(StateBlock::Op::Light), index, 0,
               [&](StateBlock& block, std::uint32_t&, std::uint32_t& payload) {
                   if (payload == 0xFFFFFFFFu) {
                       payload = static_cast<std::uint32_t>(block.m_lights.size());
                       block.m_lights.push_back(light);
                   } else {
                       block.m_lights[payload] = light;
                   }
               });
        return S_OK;
    }
    // The key is outdated only when an enabled light changes its type; other changes need just the
    // new version. The comparison has to come before the old light is overwritten.
    if (m_lights[index].type != light.type && m_lightEnabled[index]) {
        m_keyDirty = true;
    }
    m_lights[index] = light;
    ++m_versions[GroupLights];
    return S_OK;
}

KResult DeviceImpl::GetLight(std::uint32_t index, Light& light) const {
    if (index >= MaxLights) {
        return DeviceResult::InvalidCall;
    }
    // A light that was neither set nor enabled since the last reset reads back cleared, with type
    // 0, and still gives S_OK.
    light = m_lights[index];
    return S_OK;
}

KResult DeviceImpl::LightEnable(std::uint32_t index, bool enable) {
    if (index >= MaxLights) {
        return DeviceResult::InvalidCall;
    }
    if (m_recording) {
        // Only the switch is recorded. The default light below is filled in when the block is
        // applied, if the light is still unset then.
        Record(static_cast<std::uint8_t>(StateBlock::Op::LightEnable), index, 0,
               [&](StateBlock&, std::uint32_t& v, std::uint32_t&) { v = enable ? 1 : 0; });
        return S_OK;
    }
    // Type 0 marks a light that was never set: ResetStates clears the lights and SetLight refuses
    // types below Point.
    if (enable && m_lights[index].type == 0) {
        // A light enabled before it was set is the default white directional light along +z.
        Light light{};
        light.type = LightType::Directional;
        light.diffuse = ColorValue{1.0f, 1.0f, 1.0f, 0.0f};
        light.direction = Vector3{0.0f, 0.0f, 1.0f};
        m_lights[index] = light;
    }
    // Enabling an enabled light again changes nothing, so neither the key nor the version is
    // touched.
    if (m_lightEnabled[index] != enable) {
        m_lightEnabled[index] = enable;
        m_keyDirty = true;
        ++m_versions[GroupLights];
    }
    return S_OK;
}

KResult DeviceImpl::GetLightEnable(std::uint32_t index, bool& enable) const {
    if (index >= MaxLights) {
        return DeviceResult::InvalidCall;
    }
    enable = m_lightEnabled[index];
    return S_OK;
}

// The rectangle must not be empty, must lie within render target 0 if there is one, and needs a
// depth range with 0 <= minZ <= maxZ <= 1. On a target 800 wide, x = 200 with width 600 just fits
// and width 601 is refused. A recorded viewport is checked again when the block is applied,
// against the target bound then, so it can fail at that point.
KResult DeviceImpl::SetViewport(const Viewport& viewport) {
    const Surface* target = m_targets[0].get();
    if (viewport.width == 0 || viewport.height == 0 || viewport.minZ < 0.0f ||
        viewport.maxZ > 1.0f || viewport.minZ > viewport.maxZ ||
        (target != nullptr && (viewport.x + viewport.width > target->m_desc.width ||
                               viewport.y + viewport.height > target->m_desc.height))) {
        return DeviceResult::InvalidCall;
    }
    if (m_recording) {
        Record(static_cast<std::uint8_t>(StateBlock::Op::Viewport), 0, 0,
               [&](StateBlock& block, std::uint32_t&, std::uint32_t& payload) {
                   if (payload == 0xFFFFFFFFu) {
                       payload = static_cast<std::uint32_t>(block.m_viewports.size());
                       block.m_viewports.push_back(viewport);
                   } else {
                       block.m_viewports[payload] = viewport;
                   }
               });
        return S_OK;
    }
    m_viewport = viewport;
    // The viewport counts both as a group of values and as raster state, so both are marked.
    ++m_versions[GroupViewport];
    m_rasterDirty = true;
    return S_OK;
}

KResult DeviceImpl::GetViewport(Viewport& viewport) const {
    viewport = m_viewport;
    return S_OK;
}

KResult DeviceImpl::SetStreamSource(std::uint32_t stream,
                                    const std::shared_ptr<VertexBuffer>& buffer,
                                    std::uint32_t offset, std::uint32_t stride) {
    // Only stream 0 exists. A null buffer unbinds and may come with any offset; otherwise the
    // offset must lie inside the buffer, so one of 64 bytes takes 0 to 63.
    if (stream != 0 || (buffer && (!buffer->IsValid() || offset >= buffer->GetLength()))) {
        return DeviceResult::InvalidCall;
    }
    // Takes effect at once, even between BeginStateBlock and EndStateBlock, and raises no flag.
    // SetIndices behaves the same way.
    m_stream = buffer;
    m_streamOffset = offset;
    m_streamStride = stride;
    return S_OK;
}

KResult DeviceImpl::SetIndices(const std::shared_ptr<IndexBuffer>& buffer) {
    if (buffer && !buffer->IsValid()) {
        return DeviceResult::InvalidCall;
    }
    m_indices = buffer;
    return S_OK;
}

KResult DeviceImpl::SetFVF(std::uint32_t fvf) {
    if (m_recording) {
        Record(static_cast<std::uint8_t>(StateBlock::Op::Fvf), 0, 0,
               [&](StateBlock&, std::uint32_t& v, std::uint32_t&) { v = fvf; });
        return S_OK;
    }
    // The vertex layout comes either from the FVF number or from a declaration. Setting an FVF
    // drops the declaration, so with one bound even the same number is a change.
    if (m_fvf != fvf || m_declaration) {
        m_fvf = fvf;
        m_declaration.reset();
        m_layoutDirty = true;
        m_keyDirty = true;
    }
    return S_OK;
}

KResult DeviceImpl::GetFVF(std::uint32_t& fvf) const {
    // Gives 0 while a declaration is bound, although m_fvf keeps its number. Once the declaration
    // is set to null, that number is reported again.
    fvf = m_declaration ? 0 : m_fvf;
    return S_OK;
}

KResult DeviceImpl::SetVertexDeclaration(const std::shared_ptr<VertexDeclaration>& declaration) {
    if (declaration && !declaration->IsValid()) {
        return DeviceResult::InvalidCall;
    }
    if (m_recording) {
        Record(static_cast<std::uint8_t>(StateBlock::Op::Declaration), 0, 0,
               [&](StateBlock& block, std::uint32_t&, std::uint32_t& payload) {
                   if (payload == 0xFFFFFFFFu) {
                       payload = static_cast<std::uint32_t>(block.m_declarations.size());
                       block.m_declarations.push_back(declaration);
                   } else {
                       block.m_declarations[payload] = declaration;
                   }
               });
        return S_OK;
    }
    // Compares the pointers, not the contents: another object with equal elements still marks the
    // layout and the key.
    if (m_declaration != declaration) {
        m_declaration = declaration;
        m_layoutDirty = true;
        m_keyDirty = true;
    }
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// State blocks

template <typename Fill>
void DeviceImpl::Record(std::uint8_t op, std::uint32_t a, std::uint32_t b, Fill fill) {
    // m_recording must not be null here; every caller tests it first. The callback writes either
    // the entry's value or its payload, and gets the block so that it can store objects in it.
    StateBlock& block = *m_recording;
    const auto kind = static_cast<StateBlock::Op>(op);
    // A state set twice while recording keeps its last value, in its first place.
    for (StateBlock::Entry& entry : block.m_entries) {
        // An entry is identified by its kind and both keys together, so address modes U and V of
        // one sampler stay separate entries.
        if (entry.op == kind && entry.a == a && entry.b == b) {
            fill(block, entry.value, entry.payload);
            return;
        }
    }
    // The payload starts at 0xFFFFFFFF, which tells the callback to append its object instead of
    // replacing one.
    StateBlock::Entry entry{kind, a, b, 0, 0xFFFFFFFFu};
    fill(block, entry.value, entry.payload);
    block.m_entries.push_back(entry);
}

// Recordings do not nest: a second call fails and the running recording goes on. From here on, the
// setters that record leave the device unchanged until EndStateBlock.
KResult DeviceImpl::BeginStateBlock() {
    if (m_recording) {
        return DeviceResult::InvalidCall;
    }
    m_recording.reset(new StateBlock(m_owner));
    return S_OK;
}

KResult DeviceImpl::EndStateBlock(std::shared_ptr<StateBlock>& block) {
    // Emptied first, so the caller gets null when no recording was running.
    block.reset();
    if (!m_recording) {
        return DeviceResult::InvalidCall;
    }
    // Once m_recording is empty the setters act on the device again. The caller now holds the
    // finished block.
    block = std::move(m_recording);
    m_recording.reset();
    return S_OK;
}

KResult DeviceImpl::ApplyStateBlock(const StateBlock& block) {
    // While recording, the setters would add these entries to the open block instead of changing
    // the device.
    if (m_recording) {
        return DeviceResult::InvalidCall;
    }
    KResult result = S_OK;
    // Entries are replayed in the order in which their states were first set. The order matters
    // for some: SetFVF drops the declaration, so a declaration has to come after it to stay bound.
    for (const StateBlock::Entry& entry : block.m_entries) {
        KResult step = S_OK;
        switch (entry.op) {
            case StateBlock::Op::RenderState:
                step = SetRenderState(entry.a, entry.value);
                break;
            case StateBlock::Op::SamplerState:
                step = SetSamplerState(entry.a, entry.b, entry.value);
                break;
            case StateBlock::Op::StageState:
                step = SetTextureStageState(entry.a, entry.b, entry.value);
                break;
            case StateBlock::Op::Texture: {
                const auto& texture = block.m_textures[entry.payload];
                // A texture that died with a reset since the recording binds nothing.
                step = SetTexture(entry.a, texture && texture->IsValid() ? texture : nullptr);
                break;
            }
            case StateBlock::Op::Transform:
                step = SetTransform(entry.a, block.m_matrices[entry.payload]);
                break;
            case StateBlock::Op::Material:
                step = SetMaterial(block.m_materials[entry.payload]);
                break;
            case StateBlock::Op::Light:
                step = SetLight(entry.a, block.m_lights[entry.payload]);
                break;
            case StateBlock::Op::LightEnable:
                step = LightEnable(entry.a, entry.value != 0);
                break;
            case StateBlock::Op::Viewport:
                step = SetViewport(block.m_viewports[entry.payload]);
                break;
            case StateBlock::Op::Fvf:
                step = SetFVF(entry.value);
                break;
            case StateBlock::Op::Declaration: {
                const auto& declaration = block.m_declarations[entry.payload];
                // As with textures, a declaration that is no longer valid is replaced by null,
                // which SetVertexDeclaration accepts; passing it on would fail.
                step = SetVertexDeclaration(declaration && declaration->IsValid() ? declaration
                                                                                  : nullptr);
                break;
            }
        }
        // The first failure is returned, but the remaining entries are still applied and nothing
        // is undone. If the second of four entries fails, the other three take effect and the
        // caller gets the second one's error.
        if (Failed(step) && Succeeded(result)) {
            result = step;
        }
    }
    return result;
}

} // namespace Platform

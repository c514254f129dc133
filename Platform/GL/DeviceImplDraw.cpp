// Drawing: vertex layouts, the fixed-function program for the current state, uniforms, raster
// state and the draw calls. Nothing here allocates once the programs of a scene exist.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/GL/ConstantFragments.h"
#include "Platform/GL/DeviceImpl.h"
#include "Platform/GL/IndexBuffer.h"
#include "Platform/GL/MatrixMath.h"
#include "Platform/GL/ShaderInterface.h"
#include "Platform/GL/Surface.h"
#include "Platform/GL/Texture.h"
#include "Platform/GL/VertexBuffer.h"
#include "Platform/GL/VertexDeclaration.h"

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
// The anisotropy constant comes from an extension, so plain OpenGL 3.3 headers may lack it.
// ApplySamplers passes it to the GL only where the profile reports Anisotropy().
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif
#ifndef GL_MIRROR_CLAMP_TO_EDGE
// Core OpenGL has this wrap mode only from 4.4 on. AddressOf hands it out just where the profile
// reports MirrorClamp().
#define GL_MIRROR_CLAMP_TO_EDGE 0x8743
#endif

namespace Platform {

namespace {

using namespace ShaderInterface;

// The state tables hold 32-bit integers, so a float state is stored as its bit pattern: 0x3F800000
// reads back as 1.0, where a numeric conversion would give about a billion. memcpy does this
// without breaking the aliasing rules.
float Float(std::uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// size is either a component count or the token GL_BGRA, which the GL accepts in place of a count
// for four normalised bytes stored blue first. Code that reads a layout's size as a number has to
// handle the token apart, as LayoutFromDeclaration and SetAttributes do.
void SetAttribute(VertexLayout& layout, unsigned int location, GLint size, GLenum type,
                  GLboolean normalized, std::uint32_t offset) {
    layout.attributes[location] = VertexAttribute{true, size, type, normalized, offset};
}

// A row-major matrix as GLSL reads it: GLSL's column-major view of it is the transpose, so a
// GLSL "M * v" computes the row vector v times M.
void Flatten(const Matrix& m, float out[16]) {
    // A translation sits in row 3 of the matrix, so it lands in out[12] to out[14], which is where
    // GLSL expects the fourth column. The uploads therefore pass GL_FALSE for transpose; passing
    // GL_TRUE would turn the matrices round a second time.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out[r * 4 + c] = m.m[r][c];
        }
    }
}

// Values not listed become GL_ONE. That includes BothSrcAlpha and BothInvSrcAlpha, which set both
// factors at once and so cannot be answered here; ApplyRasterState replaces the result for them.
GLenum BlendFactorOf(std::uint32_t blend) {
    switch (blend) {
        case Blend::Zero:
            return GL_ZERO;
        case Blend::One:
            return GL_ONE;
        case Blend::SrcColor:
            return GL_SRC_COLOR;
        case Blend::InvSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case Blend::SrcAlpha:
            return GL_SRC_ALPHA;
        case Blend::InvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case Blend::DestAlpha:
            return GL_DST_ALPHA;
        case Blend::InvDestAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case Blend::DestColor:
            return GL_DST_COLOR;
        case Blend::InvDestColor:
            return GL_ONE_MINUS_DST_COLOR;
        case Blend::SrcAlphaSat:
            return GL_SRC_ALPHA_SATURATE;
        case Blend::BlendFactor:
            return GL_CONSTANT_COLOR;
        case Blend::InvBlendFactor:
            return GL_ONE_MINUS_CONSTANT_COLOR;
        default:
            return GL_ONE;
    }
}

// Values not listed, plain addition among them, become GL_FUNC_ADD.
GLenum BlendOpOf(std::uint32_t op) {
    switch (op) {
        case BlendOp::Subtract:
            return GL_FUNC_SUBTRACT;
        case BlendOp::RevSubtract:
            return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOp::Min:
            return GL_MIN;
        case BlendOp::Max:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}

// Serves both the depth and the stencil comparison. A value not listed passes everything, so an
// unknown function lets geometry show instead of hiding it.
GLenum CompareOf(std::uint32_t func) {
    switch (func) {
        case CompareFunc::Never:
            return GL_NEVER;
        case CompareFunc::Less:
            return GL_LESS;
        case CompareFunc::Equal:
            return GL_EQUAL;
        case CompareFunc::LessEqual:
            return GL_LEQUAL;
        case CompareFunc::Greater:
            return GL_GREATER;
        case CompareFunc::NotEqual:
            return GL_NOTEQUAL;
        case CompareFunc::GreaterEqual:
            return GL_GEQUAL;
        default:
            return GL_ALWAYS;
    }
}

// The names cross over here: the GL's plain GL_INCR and GL_DECR stop at the ends of the range, so
// they match the saturating operations, while the plain Incr and Decr need the _WRAP forms. With 8
// stencil bits, Incr takes 255 to 0 and IncrSat leaves it at 255.
GLenum StencilOpOf(std::uint32_t op) {
    switch (op) {
        case StencilOp::Zero:
            return GL_ZERO;
        case StencilOp::Replace:
            return GL_REPLACE;
        case StencilOp::IncrSat:
            return GL_INCR;
        case StencilOp::DecrSat:
            return GL_DECR;
        case StencilOp::Invert:
            return GL_INVERT;
        case StencilOp::Incr:
            return GL_INCR_WRAP;
        case StencilOp::Decr:
            return GL_DECR_WRAP;
        default:
            return GL_KEEP;
    }
}

// GL_INVALID_ENUM is an error code and no drawing mode, so it can mark an unknown type. Each draw
// function tests for it before it counts vertices or touches any state.
GLenum PrimitiveOf(std::uint32_t type) {
    switch (type) {
        case PrimitiveType::PointList:
            return GL_POINTS;
        case PrimitiveType::LineList:
            return GL_LINES;
        case PrimitiveType::LineStrip:
            return GL_LINE_STRIP;
        case PrimitiveType::TriangleList:
            return GL_TRIANGLES;
        case PrimitiveType::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        case PrimitiveType::TriangleFan:
            return GL_TRIANGLE_FAN;
        default:
            return GL_INVALID_ENUM;
    }
}

// The default covers strips and fans, where each triangle after the first adds one vertex: 4
// triangles take 6 vertices. Unknown types would land there too, but the callers have refused them
// through PrimitiveOf. For no primitives a strip would still yield 1 or 2 vertices, so the callers
// return before asking.
std::uint32_t VertexCountOf(std::uint32_t type, std::uint32_t primitives) {
    switch (type) {
        case PrimitiveType::PointList:
            return primitives;
        case PrimitiveType::LineList:
            return primitives * 2;
        case PrimitiveType::LineStrip:
            return primitives + 1;
        case PrimitiveType::TriangleList:
            return primitives * 3;
        default:
            return primitives + 2;
    }
}

// Modes the profile cannot give fall back to a near relative: border to the edge texel, with the
// lack noted in the profile, and mirror-once to an endless mirror. The two look alike as long as
// coordinates stay within one mirrored repeat.
GLint AddressOf(std::uint32_t address, const GLProfile& profile) {
    switch (address) {
        case TextureAddress::Mirror:
            return GL_MIRRORED_REPEAT;
        case TextureAddress::Clamp:
            return GL_CLAMP_TO_EDGE;
        case TextureAddress::Border:
#ifndef __EMSCRIPTEN__
            if (profile.Desktop()) {
                return GL_CLAMP_TO_BORDER;
            }
#endif
            profile.NoteMissing(MissingFeature::BorderClamp);
            return GL_CLAMP_TO_EDGE;
        case TextureAddress::MirrorOnce:
            return profile.MirrorClamp() ? GL_MIRROR_CLAMP_TO_EDGE : GL_MIRRORED_REPEAT;
        default:
            return GL_REPEAT;
    }
}

} // namespace

// Walks the flag bits in the fixed order in which such a vertex is stored, adding up the offset as
// it goes, so the order of these blocks is the memory layout and must not change. Position,
// normal, diffuse and one two-component texture set give offsets 0, 12, 24 and 28 and a size of 36
// bytes. Inputs without a flag stay disabled.
VertexLayout LayoutFromFvf(std::uint32_t fvf) {
    VertexLayout layout;
    std::uint32_t offset = 0;
    const std::uint32_t position = fvf & Fvf::PositionMask;
    if (position == Fvf::XyzRhw) {
        SetAttribute(layout, AttribPosition, 4, GL_FLOAT, GL_FALSE, 0);
        layout.pretransformed = true;
        offset = 16;
    } else if (position == Fvf::Xyzw) {
        SetAttribute(layout, AttribPosition, 4, GL_FLOAT, GL_FALSE, 0);
        offset = 16;
    } else if (position != 0) {
        SetAttribute(layout, AttribPosition, 3, GL_FLOAT, GL_FALSE, 0);
        // Positions followed by blend weights (XYZB1 to XYZB5) keep the weights unread.
        offset = 12 + ((position - Fvf::Xyz) / 2) * 4;
    }
    if (fvf & Fvf::Normal) {
        SetAttribute(layout, AttribNormal, 3, GL_FLOAT, GL_FALSE, offset);
        layout.hasNormal = true;
        offset += 12;
    }
    // The point size in the vertex feeds no attribute, but its 4 bytes have to be stepped over or
    // each later offset would be wrong.
    if (fvf & Fvf::PSize) {
        offset += 4;
    }
    if (fvf & Fvf::Diffuse) {
        // Colours are 32-bit words with alpha in the top byte, which little-endian memory holds as
        // B, G, R, A. GL_BGRA puts the channels back in order, and normalising maps 0 to 255 onto
        // 0 to 1.
        SetAttribute(layout, AttribDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, offset);
        layout.hasDiffuse = true;
        offset += 4;
    }
    if (fvf & Fvf::Specular) {
        SetAttribute(layout, AttribSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, offset);
        layout.hasSpecular = true;
        offset += 4;
    }
    const std::uint32_t sets = std::min<std::uint32_t>((fvf & Fvf::TexCountMask) >> 8, 8);
    for (std::uint32_t set = 0; set < sets; ++set) {
        static constexpr std::uint8_t Dims[4] = {2, 3, 4, 1};
        // Each texture set has a two-bit code from bit 16 up, and the codes do not count in order:
        // 0 means two components, 1 three, 2 four and 3 one. Set 1 reads bits 18 and 19. Eight
        // sets use up bits 16 to 31, which is why the count is capped at 8.
        const std::uint8_t dims = Dims[(fvf >> (16 + set * 2)) & 3];
        SetAttribute(layout, AttribTexCoord0 + set, dims, GL_FLOAT, GL_FALSE, offset);
        layout.texSetDims[set] = dims;
        offset += dims * 4u;
    }
    layout.size = offset;
    return layout;
}

// Takes each element's own offset, so elements may come in any order and leave gaps. An element
// with an unknown type is skipped whole; one with a usage no program input takes sets no attribute
// but still counts towards the size.
VertexLayout LayoutFromDeclaration(const std::vector<VertexElement>& elements) {
    VertexLayout layout;
    for (const VertexElement& element : elements) {
        if (element.stream != 0) {
            continue; // one stream only
        }
        GLint size = 0;
        GLenum type = GL_FLOAT;
        GLboolean normalized = GL_FALSE;
        std::uint32_t bytes = 0;
        switch (element.type) {
            case DeclType::Float1:
            case DeclType::Float2:
            case DeclType::Float3:
            case DeclType::Float4:
                // Relies on the four float types being numbered from 0 in order, so that Float3,
                // number 2, gives 3 components and 12 bytes.
                size = element.type + 1;
                bytes = static_cast<std::uint32_t>(size) * 4;
                break;
            case DeclType::Color:
                size = GL_BGRA;
                type = GL_UNSIGNED_BYTE;
                normalized = GL_TRUE;
                bytes = 4;
                break;
            case DeclType::UByte4:
            case DeclType::UByte4N:
                size = 4;
                type = GL_UNSIGNED_BYTE;
                normalized = element.type == DeclType::UByte4N ? GL_TRUE : GL_FALSE;
                bytes = 4;
                break;
            case DeclType::Short2:
            case DeclType::Short4:
                size = element.type == DeclType::Short2 ? 2 : 4;
                type = GL_SHORT;
                bytes = static_cast<std::uint32_t>(size) * 2;
                break;
            default:
                // Goes on with the next element of the loop, past the size calculation as well,
                // because the byte count of such a type is unknown.
                continue;
        }
        int location = -1;
        switch (element.usage) {
            case DeclUsage::Position:
            case DeclUsage::PositionT:
                if (element.usageIndex == 0) {
                    location = AttribPosition;
                    layout.pretransformed = element.usage == DeclUsage::PositionT;
                }
                break;
            case DeclUsage::Normal:
                if (element.usageIndex == 0) {
                    location = AttribNormal;
                    layout.hasNormal = true;
                }
                break;
            case DeclUsage::Color:
                if (element.usageIndex == 0) {
                    location = AttribDiffuse;
                    layout.hasDiffuse = true;
                } else if (element.usageIndex == 1) {
                    location = AttribSpecular;
                    layout.hasSpecular = true;
                }
                break;
            case DeclUsage::TexCoord:
                if (element.usageIndex < 8) {
                    location = static_cast<int>(AttribTexCoord0 + element.usageIndex);
                    // texSetDims goes into the program key and needs a true component count, so
                    // the GL_BGRA token, whose value would not fit a byte, is stored as the 4
                    // channels it stands for.
                    layout.texSetDims[element.usageIndex] =
                        static_cast<std::uint8_t>(size == GL_BGRA ? 4 : size);
                }
                break;
            default:
                break;
        }
        if (location >= 0) {
            SetAttribute(layout, static_cast<unsigned int>(location), size, type, normalized,
                         element.offset);
        }
        // The size is the furthest end of any element, not a sum: elements at 0 with 12 bytes and
        // at 20 with 8 bytes give 28.
        layout.size = std::max(layout.size, element.offset + bytes);
    }
    return layout;
}

// Reduces the current state to what changes the generated program's code; values such as colours
// and matrices travel as uniforms instead. State that cannot matter is left at the fresh key's
// value, so that draws which look alike to the shader share one program. It also fills
// m_activeLights, m_activeLightCount and m_stageCount, which UploadUniforms and PrepareDraw read
// later in the same draw, and it needs m_layout and m_targetCount to be up to date.
void DeviceImpl::BuildKey(FixedFunctionKey& key) {
    using namespace RenderState;
    key = FixedFunctionKey{};
    const auto& rs = m_renderStates;
    const VertexLayout& layout = m_layout;
    key.pretransformed = layout.pretransformed;
    key.hasNormal = layout.hasNormal;
    key.hasDiffuse = layout.hasDiffuse;
    key.hasSpecular = layout.hasSpecular;
    key.targetCount = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(m_targetCount, 1, 3));
    if (!m_profile.Desktop()) {
        // The swap bits depend on how the colour is stored, not merely on its presence: a colour
        // declared as four floats is already in R, G, B, A order and must not be swapped.
        key.webGl2 = WebGl2Program;
        if (layout.attributes[AttribDiffuse].enabled &&
            layout.attributes[AttribDiffuse].size == GL_BGRA) {
            key.webGl2 |= WebGl2BgraDiffuse;
        }
        if (layout.attributes[AttribSpecular].enabled &&
            layout.attributes[AttribSpecular].size == GL_BGRA) {
            key.webGl2 |= WebGl2BgraSpecular;
        }
    }
    for (int i = 0; i < 8; ++i) {
        key.texSetDims[i] = layout.texSetDims[i];
    }
    key.specularEnable = rs[SpecularEnable] != 0;
    // Draws without lighting leave this at zero, and UploadUniforms then sends no light arrays.
    m_activeLightCount = 0;
    // Transformed vertices are never lit.
    if (!layout.pretransformed && rs[Lighting] != 0) {
        key.lighting = 1;
        key.localViewer = rs[LocalViewer] != 0;
        key.colorVertex = rs[ColorVertex] != 0;
        key.normalizeNormals = rs[NormalizeNormals] != 0;
        key.diffuseSource = static_cast<std::uint8_t>(rs[DiffuseMaterialSource] & 3);
        key.specularSource = static_cast<std::uint8_t>(rs[SpecularMaterialSource] & 3);
        key.ambientSource = static_cast<std::uint8_t>(rs[AmbientMaterialSource] & 3);
        key.emissiveSource = static_cast<std::uint8_t>(rs[EmissiveMaterialSource] & 3);
        // Enabled lights are packed without gaps. With lights 0 and 3 on, m_activeLights holds 0
        // and 3, and the type of light 3 goes into slot 1 of the key. UploadUniforms fills its
        // arrays by the same slots, so the two have to keep the same order.
        for (std::uint32_t i = 0; i < MaxLights; ++i) {
            if (m_lightEnabled[i]) {
                key.lightTypes[m_activeLightCount] = static_cast<std::uint8_t>(m_lights[i].type);
                m_activeLights[m_activeLightCount++] = static_cast<std::uint8_t>(i);
            }
        }
        key.lightCount = static_cast<std::uint8_t>(m_activeLightCount);
    } else if (!layout.pretransformed) {
        // Unlit geometry may still need its normals, for instance for the camera-space normals
        // written to the extra targets, so this flag stays part of the key.
        key.normalizeNormals = rs[NormalizeNormals] != 0;
    }
    if (rs[FogEnable] != 0) {
        key.fogEnable = 1;
        key.fogTableMode = static_cast<std::uint8_t>(rs[FogTableMode] & 3);
        // Transformed vertices have no camera-space distance to work from, so vertex fog and range
        // fog are dropped for them and just the table mode can apply. If neither mode remains, fog
        // is switched off in the key altogether.
        key.fogVertexMode =
            layout.pretransformed ? 0 : static_cast<std::uint8_t>(rs[FogVertexMode] & 3);
        key.rangeFog = !layout.pretransformed && rs[RangeFogEnable] != 0;
        if (key.fogTableMode == FogMode::None && key.fogVertexMode == FogMode::None) {
            key.fogEnable = 0;
        }
    }
    // Environment mapping of camera-facing generated coordinates also needs the viewer mode.
    if (!layout.pretransformed) {
        key.localViewer = rs[LocalViewer] != 0;
    }
    // A test that passes everything is the same as no test, so Always shares the program of a
    // disabled test. For the rest, the function becomes part of the program, while the reference
    // value is a uniform and can change without a new one.
    if (rs[AlphaTestEnable] != 0 && rs[AlphaFunc] != CompareFunc::Always) {
        key.alphaFunc = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(rs[AlphaFunc], 1, 8));
    }
    std::uint32_t count = 0;
    // The chain ends at the first stage whose colour operation is Disable or unknown, whatever the
    // later stages hold. With stage 0 modulating, stage 1 disabled and stage 2 set, count is 1. An
    // unknown alpha operation does not end the chain; it just counts as Disable for that stage's
    // alpha.
    for (; count < MaxTextureStages; ++count) {
        const std::uint32_t* st = m_stageStates[count];
        if (st[TextureStageState::ColorOp] == TextureOp::Disable ||
            st[TextureStageState::ColorOp] > TextureOp::Lerp) {
            break;
        }
        FixedFunctionKey::Stage& stage = key.stages[count];
        stage.colorOp = static_cast<std::uint8_t>(st[TextureStageState::ColorOp]);
        stage.colorArg1 = static_cast<std::uint8_t>(st[TextureStageState::ColorArg1] & 0x3F);
        stage.colorArg2 = static_cast<std::uint8_t>(st[TextureStageState::ColorArg2] & 0x3F);
        stage.alphaOp = static_cast<std::uint8_t>(st[TextureStageState::AlphaOp] > TextureOp::Lerp
                                                      ? TextureOp::Disable
                                                      : st[TextureStageState::AlphaOp]);
        stage.alphaArg1 = static_cast<std::uint8_t>(st[TextureStageState::AlphaArg1] & 0x3F);
        stage.alphaArg2 = static_cast<std::uint8_t>(st[TextureStageState::AlphaArg2] & 0x3F);
        // Just these two operations take a third argument. Leaving it out otherwise keeps a stale
        // ColorArg0 from producing a second, identical program.
        if (stage.colorOp == TextureOp::MultiplyAdd || stage.colorOp == TextureOp::Lerp) {
            stage.colorArg0 = static_cast<std::uint8_t>(st[TextureStageState::ColorArg0] & 0x3F);
        }
        if (stage.alphaOp == TextureOp::MultiplyAdd || stage.alphaOp == TextureOp::Lerp) {
            stage.alphaArg0 = static_cast<std::uint8_t>(st[TextureStageState::AlphaArg0] & 0x3F);
        }
        // Arguments an operation does not read do not make programs differ.
        if (stage.colorOp == TextureOp::SelectArg1) {
            stage.colorArg2 = 0;
        } else if (stage.colorOp == TextureOp::SelectArg2) {
            stage.colorArg1 = 0;
        }
        if (stage.alphaOp == TextureOp::SelectArg1) {
            stage.alphaArg2 = 0;
        } else if (stage.alphaOp == TextureOp::SelectArg2) {
            stage.alphaArg1 = 0;
        } else if (stage.alphaOp == TextureOp::Disable) {
            stage.alphaArg1 = stage.alphaArg2 = 0;
        }
        stage.resultTemp =
            (st[TextureStageState::ResultArg] & TextureArg::SelectMask) == TextureArg::Temp;
        const std::uint32_t index = st[TextureStageState::TexCoordIndex];
        // One number carries two things: the low bits choose the vertex's texture set and bits 16
        // to 19 choose how coordinates are generated. 0x20001 means set 1 with generation mode 2.
        // Modes above 3 are treated as no generation. Transformed vertices skip generation and
        // texture transforms, so those fields stay as they were in the fresh key.
        stage.texSet = static_cast<std::uint8_t>(index & 7);
        if (!layout.pretransformed) {
            const std::uint32_t generation = (index >> 16) & 0xF;
            stage.texGen = static_cast<std::uint8_t>(generation <= 3 ? generation : 0);
            const std::uint32_t flags = st[TextureStageState::TextureTransformFlags];
            stage.transformCount = static_cast<std::uint8_t>(std::min<std::uint32_t>(flags & 7, 4));
            stage.projected = (flags & TextureTransformFlags::Projected) != 0 ? 1 : 0;
        }
    }
    key.stageCount = static_cast<std::uint8_t>(count);
    m_stageCount = count;
}

// Vectors are rows here, so the product runs world, view, projection from left to right. Run it
// before UploadUniforms, which sends these members. It advances no version itself: whatever sets
// m_derivedDirty also has to advance the transform group, or programs would keep their old
// matrices.
void DeviceImpl::UpdateDerived() {
    const Matrix worldView = MatrixMultiply(m_world, m_view);
    Flatten(worldView, m_worldView);
    Flatten(MatrixMultiply(worldView, m_projection), m_worldViewProj);
    // Normals go through the inverse transpose of world x view, without renormalising.
    const Matrix normal = MatrixTranspose(MatrixInverse(worldView));
    // Just the upper 3 by 3 part counts, since a translation does not turn a normal. The inverse
    // transpose keeps normals at right angles to the surface under uneven scaling: where x is
    // stretched by 2, a normal's x is multiplied by 0.5.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m_normalMatrix[r * 3 + c] = normal.m[r][c];
        }
    }
    m_derivedDirty = false;
}

// Uniform values live in the GL program object, so each program remembers the version of each
// group it last received. A program that sat out several changes catches up with one upload when
// it is next drawn with. The program has to be the one in use, because the glUniform calls write
// to the current program.
void DeviceImpl::UploadUniforms(ShaderProgram& program) {
    // Asking also marks the group as delivered, so each group may be asked about once per call and
    // the upload has to follow at once.
    auto due = [&](UniformGroup group) {
        if (program.versions[group] == m_versions[group]) {
            return false;
        }
        program.versions[group] = m_versions[group];
        return true;
    };
    if (due(GroupTransform)) {
        if (program.worldView >= 0) {
            glUniformMatrix4fv(program.worldView, 1, GL_FALSE, m_worldView);
        }
        if (program.worldViewProj >= 0) {
            glUniformMatrix4fv(program.worldViewProj, 1, GL_FALSE, m_worldViewProj);
        }
        if (program.normalMatrix >= 0) {
            glUniformMatrix3fv(program.normalMatrix, 1, GL_FALSE, m_normalMatrix);
        }
    }
    if (due(GroupViewport)) {
        const float w = static_cast<float>(m_viewport.width);
        const float h = static_cast<float>(m_viewport.height);
        // Pixel centres sit on integers, and a hair before the GL's own half-pixel so that an
        // edge through a centre covers it on the top and left sides only, as the device does.
        constexpr float Centre = 0.5f - 1.0f / 128.0f;
        // The same shift goes out in two units. For a viewport 640 wide, clipAdjust gets 2 x
        // 0.4921875 / 640, about 0.00154 in clip space. pixel keeps the shift in pixels, with the
        // viewport's origin already taken off, next to the scale 2 / 640 that turns pixels into
        // clip space.
        if (program.clipAdjust >= 0) {
            glUniform4f(program.clipAdjust, 2.0f * Centre / w, 2.0f * Centre / h, 0.0f, 0.0f);
        }
        if (program.pixel >= 0) {
            glUniform4f(program.pixel, Centre - static_cast<float>(m_viewport.x),
                        Centre - static_cast<float>(m_viewport.y), 2.0f / w, 2.0f / h);
        }
        if (program.depth >= 0) {
            // Sends the near end and the reciprocal of the range: 0.25 to 0.75 gives 0.25 and 2.
            // An empty or reversed range sends 0 instead of dividing by zero.
            const float range = m_viewport.maxZ - m_viewport.minZ;
            glUniform2f(program.depth, m_viewport.minZ, range > 0.0f ? 1.0f / range : 0.0f);
        }
    }
    if (due(GroupMaterial)) {
        // Location -1 (a uniform the program does not use) makes these calls do nothing.
        glUniform4fv(program.matDiffuse, 1, &m_material.diffuse.r);
        glUniform4fv(program.matAmbient, 1, &m_material.ambient.r);
        glUniform4fv(program.matSpecular, 1, &m_material.specular.r);
        glUniform4fv(program.matEmissive, 1, &m_material.emissive.r);
        glUniform1f(program.matPower, m_material.power);
    }
    if (due(GroupLights)) {
        // Colour states are packed with alpha in the top byte, then red, green and blue.
        // 0xFF804020 becomes about 0.50, 0.25, 0.13 and 1.0. The fog colour, texture factor and
        // border colour are unpacked the same way.
        const std::uint32_t a = m_renderStates[RenderState::Ambient];
        glUniform4f(program.globalAmbient, ((a >> 16) & 0xFF) / 255.0f, ((a >> 8) & 0xFF) / 255.0f,
                    (a & 0xFF) / 255.0f, (a >> 24) / 255.0f);
        // Whole arrays at once: element locations follow the first only for array uploads.
        float diffuse[4 * MaxLights], specular[4 * MaxLights], ambient[4 * MaxLights];
        float position[3 * MaxLights], direction[3 * MaxLights];
        float attenuation[4 * MaxLights], spot[4 * MaxLights];
        // Only the first m_activeLightCount entries are filled, and exactly that many are
        // uploaded, so the rest of the arrays may stay uninitialised. The values depend on the
        // view matrix and on the active list from BuildKey as well as on the lights, so a change
        // to any of them has to advance the lights group.
        for (std::uint32_t k = 0; k < m_activeLightCount; ++k) {
            const Light& light = m_lights[m_activeLights[k]];
            // Lights are given in world space and shaded in camera space.
            const Vector3 p = Vec3TransformCoord(light.position, m_view);
            // A direction goes through the matrix without its translation, and is normalised again
            // because the given vector or the view matrix may have a length or scale other than 1.
            const Vector3 d = Vec3Normalize(Vec3TransformNormal(light.direction, m_view));
            // Position and direction are padded to four values to fit the table and are cut back
            // to three when copied. The range travels in the fourth attenuation value. Theta and
            // phi are full cone angles, so they are halved before the cosine: a cone of 90 degrees
            // gives cos 45, about 0.707.
            const float values[7][4] = {
                {light.diffuse.r, light.diffuse.g, light.diffuse.b, light.diffuse.a},
                {light.specular.r, light.specular.g, light.specular.b, light.specular.a},
                {light.ambient.r, light.ambient.g, light.ambient.b, light.ambient.a},
                {p.x, p.y, p.z, 0.0f},
                {d.x, d.y, d.z, 0.0f},
                {light.attenuation0, light.attenuation1, light.attenuation2, light.range},
                {std::cos(light.theta * 0.5f), std::cos(light.phi * 0.5f), light.falloff, 0.0f}};
            for (int c = 0; c < 4; ++c) {
                diffuse[k * 4 + c] = values[0][c];
                specular[k * 4 + c] = values[1][c];
                ambient[k * 4 + c] = values[2][c];
                attenuation[k * 4 + c] = values[5][c];
                spot[k * 4 + c] = values[6][c];
            }
            for (int c = 0; c < 3; ++c) {
                position[k * 3 + c] = values[3][c];
                direction[k * 3 + c] = values[4][c];
            }
        }
        const GLsizei n = static_cast<GLsizei>(m_activeLightCount);
        if (n > 0) {
            glUniform4fv(program.lightDiffuse, n, diffuse);
            glUniform4fv(program.lightSpecular, n, specular);
            glUniform4fv(program.lightAmbient, n, ambient);
            glUniform3fv(program.lightPosition, n, position);
            glUniform3fv(program.lightDirection, n, direction);
            glUniform4fv(program.lightAttenuation, n, attenuation);
            glUniform4fv(program.lightSpot, n, spot);
        }
    }
    if (due(GroupFog)) {
        const std::uint32_t c = m_renderStates[RenderState::FogColor];
        if (program.fogColor >= 0) {
            glUniform4f(program.fogColor, ((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f,
                        (c & 0xFF) / 255.0f, (c >> 24) / 255.0f);
        }
        if (program.fogParams >= 0) {
            const float start = Float(m_renderStates[RenderState::FogStart]);
            const float end = Float(m_renderStates[RenderState::FogEnd]);
            const float density = Float(m_renderStates[RenderState::FogDensity]);
            // The last value is the reciprocal of the fog's depth, so that linear fog needs no
            // division: start 10 and end 110 give 0.01. Equal ends would divide by zero and send 0
            // instead.
            glUniform4f(program.fogParams, start, end, density,
                        end != start ? 1.0f / (end - start) : 0.0f);
        }
    }
    if (due(GroupFactor)) {
        const std::uint32_t f = m_renderStates[RenderState::TextureFactor];
        if (program.textureFactor >= 0) {
            glUniform4f(program.textureFactor, ((f >> 16) & 0xFF) / 255.0f,
                        ((f >> 8) & 0xFF) / 255.0f, (f & 0xFF) / 255.0f, (f >> 24) / 255.0f);
        }
        if (program.pointSize >= 0) {
            // The size is held at 1 or more, the same limit ApplyRasterState applies. Point size
            // and alpha reference share this group with the texture factor, so a change to either
            // has to advance it.
            glUniform1f(program.pointSize,
                        std::max(1.0f, Float(m_renderStates[RenderState::PointSize])));
        }
        if (program.alphaRef >= 0) {
            glUniform1f(program.alphaRef,
                        static_cast<float>(m_renderStates[RenderState::AlphaRef] & 0xFF) / 255.0f);
        }
    }
    // The version test comes first on purpose: a program without texture matrices is still marked
    // up to date. All stages are sent, not just the active ones, because the stage count can
    // change without advancing this group.
    if (due(GroupTexMatrix) && program.texMatrix >= 0) {
        float matrices[16 * MaxTextureStages];
        for (std::uint32_t s = 0; s < MaxTextureStages; ++s) {
            Flatten(m_textureMatrices[s], matrices + s * 16);
        }
        glUniformMatrix4fv(program.texMatrix, MaxTextureStages, GL_FALSE, matrices);
    }
}

// Sends the render states through m_gl, leaving out colour masks and blending of the targets above
// 0, which PrepareDraw sets. The targets have to be bound first: the viewport's first row and
// m_depthAttached both come from the current binding.
void DeviceImpl::ApplyRasterState() {
    using namespace RenderState;
    const auto& rs = m_renderStates;
    m_gl.Viewport(static_cast<int>(m_viewport.x), GLRowOf(m_viewport.y, m_viewport.height),
                  static_cast<int>(m_viewport.width), static_cast<int>(m_viewport.height));
    m_gl.DepthRange(m_viewport.minZ, m_viewport.maxZ);
    // Without an attached depth surface the depth test is off whatever the state says, and the
    // stencil test below follows the same rule.
    m_gl.Enable(GLState::CapDepthTest, rs[ZEnable] != 0 && m_depthAttached);
    m_gl.DepthFunc(CompareOf(rs[ZFunc]));
    m_gl.DepthMask(rs[ZWriteEnable] != 0);
    const bool blend = rs[AlphaBlendEnable] != 0;
    GLenum src = BlendFactorOf(rs[SrcBlend]);
    GLenum dst = BlendFactorOf(rs[DestBlend]);
    // These two source modes decide both factors, so DestBlend is ignored. BlendFactorOf returned
    // just its default for them.
    if (rs[SrcBlend] == Blend::BothSrcAlpha) {
        src = GL_SRC_ALPHA;
        dst = GL_ONE_MINUS_SRC_ALPHA;
    } else if (rs[SrcBlend] == Blend::BothInvSrcAlpha) {
        src = GL_ONE_MINUS_SRC_ALPHA;
        dst = GL_SRC_ALPHA;
    }
    // The alpha channel blends with the colour's factors unless separate alpha is on.
    GLenum srcAlpha = src;
    GLenum dstAlpha = dst;
    // The full name is needed because BlendOp is also the name of the set of operations that
    // BlendOpOf reads.
    GLenum opAlpha = BlendOpOf(rs[RenderState::BlendOp]);
    if (rs[SeparateAlphaBlendEnable] != 0) {
        srcAlpha = BlendFactorOf(rs[SrcBlendAlpha]);
        dstAlpha = BlendFactorOf(rs[DestBlendAlpha]);
        opAlpha = BlendOpOf(rs[BlendOpAlpha]);
    }
    m_gl.BlendFunc(src, dst, srcAlpha, dstAlpha);
    m_gl.BlendEquation(BlendOpOf(rs[RenderState::BlendOp]), opAlpha);
    m_gl.BlendColor(rs[BlendFactor]);
    // Cull modes name windings on screen with y down; framebuffer rows here run from the top,
    // so the GL's counter-clockwise is the screen's clockwise.
    if (rs[CullMode] == Cull::Clockwise || rs[CullMode] == Cull::CounterClockwise) {
        m_gl.Enable(GLState::CapCullFace, true);
        m_gl.FrontFace(rs[CullMode] == Cull::Clockwise ? GL_CW : GL_CCW);
    } else {
        m_gl.Enable(GLState::CapCullFace, false);
    }
#ifndef __EMSCRIPTEN__
    // The WebGL 2 profile draws a wireframe as lines (see DrawEdges).
    m_gl.PolygonMode(rs[FillMode] == Fill::Point       ? GL_POINT
                     : rs[FillMode] == Fill::Wireframe ? GL_LINE
                                                       : GL_FILL);
#endif
    m_gl.Enable(GLState::CapStencilTest, rs[StencilEnable] != 0 && m_depthAttached);
    m_gl.StencilFunc(CompareOf(rs[StencilFunc]), static_cast<int>(rs[StencilRef]), rs[StencilMask]);
    m_gl.StencilOp(StencilOpOf(rs[StencilFail]), StencilOpOf(rs[StencilZFail]),
                   StencilOpOf(rs[StencilPass]));
    m_gl.StencilMask(rs[StencilWriteMask]);
    m_gl.PointSize(std::max(1.0f, Float(rs[RenderState::PointSize])));
    // These states describe no scissor rectangle, and a test left on from elsewhere would cut the
    // draw off.
    m_gl.Enable(GLState::CapScissorTest, false);
    m_gl.ColorMask(0, rs[ColorWriteEnable]);
    m_gl.Blend(0, blend);
    // PrepareDraw compares this with a mask in which bits 1 to 3 are never set, so all ones cannot
    // match, and the masks and blending of the other targets are set again for this draw.
    m_gbufferMask = 0xFFFFFFFFu;
    m_rasterDirty = false;
}

// Only the stages in use are brought up to date; changes to the others stay marked until a draw
// reaches them. With stages at 2 and all eight bits set, bits 0 and 1 are handled and 0xFC
// remains. Binding is repeated each time, through the state filter, while the parameters are
// written to the sampler objects on change.
void DeviceImpl::ApplySamplers(std::uint32_t stages) {
    const std::uint32_t dirty = m_samplersDirty & ((1u << stages) - 1u);
    for (std::uint32_t s = 0; s < stages; ++s) {
        m_gl.BindSampler(s, m_samplers[s]);
        if ((dirty & (1u << s)) == 0) {
            continue;
        }
        const std::uint32_t* st = m_samplerStates[s];
        const GLuint sampler = m_samplers[s];
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S,
                            AddressOf(st[SamplerState::AddressU], m_profile));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T,
                            AddressOf(st[SamplerState::AddressV], m_profile));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R,
                            AddressOf(st[SamplerState::AddressW], m_profile));
#ifndef __EMSCRIPTEN__
        if (m_profile.Desktop()) {
            const std::uint32_t b = st[SamplerState::BorderColor];
            const float border[4] = {((b >> 16) & 0xFF) / 255.0f, ((b >> 8) & 0xFF) / 255.0f,
                                     (b & 0xFF) / 255.0f, (b >> 24) / 255.0f};
            glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
        }
#endif
        const std::uint32_t minFilter = st[SamplerState::MinFilter];
        const std::uint32_t magFilter = st[SamplerState::MagFilter];
        const std::uint32_t mipFilter = st[SamplerState::MipFilter];
        // The GL folds the minifying and the mipmap filter into one value. Point minification with
        // linear mipmapping gives GL_NEAREST_MIPMAP_LINEAR; with no mipmap filter the plain value
        // stays and just the base level is sampled. Anisotropic counts as linear here and is added
        // below.
        const bool minLinear = minFilter >= TextureFilter::Linear;
        GLint min = minLinear ? GL_LINEAR : GL_NEAREST;
        if (mipFilter == TextureFilter::Point) {
            min = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        } else if (mipFilter >= TextureFilter::Linear) {
            min = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        }
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, min);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                            magFilter >= TextureFilter::Linear ? GL_LINEAR : GL_NEAREST);
        const float bias = Float(st[SamplerState::MipMapLodBias]);
#ifndef __EMSCRIPTEN__
        if (m_profile.Desktop()) {
            glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, bias);
        }
#endif
        if (!m_profile.Desktop() && bias != 0.0f) {
            m_profile.NoteMissing(MissingFeature::LodBias);
        }
        // Despite its name, the state gives the most detailed level that may be used, so it is the
        // GL's lower limit: at 2, levels 0 and 1 are not sampled.
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD,
                            static_cast<float>(st[SamplerState::MaxMipLevel]));
        if (m_profile.Anisotropy()) {
            // A level of 1 means no anisotropy and has to be written too, or the sampler would
            // keep an earlier, higher one. The clamp needs m_caps.maxAnisotropy to be at least 1.
            const bool anisotropic =
                minFilter == TextureFilter::Anisotropic || magFilter == TextureFilter::Anisotropic;
            const float level = anisotropic
                                    ? static_cast<float>(std::clamp<std::uint32_t>(
                                          st[SamplerState::MaxAnisotropy], 1, m_caps.maxAnisotropy))
                                    : 1.0f;
            glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, level);
        }
        m_samplersDirty &= ~(1u << s);
    }
}

// Does nothing while buffer, offset, stride and layout are those of the last call. Draws therefore
// move their start through the first or base vertex and not through the offset, which keeps a run
// of draws from one buffer free of pointer calls.
void DeviceImpl::SetAttributes(GLuint buffer, std::uint32_t offset, std::uint32_t stride) {
    if (buffer == m_attributeBuffer && offset == m_attributeOffset && stride == m_attributeStride &&
        m_attributeLayoutVersion == m_layoutVersion) {
        return;
    }
    // glVertexAttribPointer records whichever buffer is bound at that moment, so this bind has to
    // come before the loop.
    m_gl.BindArrayBuffer(buffer);
    for (unsigned int i = 0; i < m_layout.attributes.size(); ++i) {
        const VertexAttribute& attribute = m_layout.attributes[i];
        m_gl.EnableAttribute(i, attribute.enabled);
        // WebGL 2 takes no B, G, R, A colours: they arrive as R, G, B, A and the WebGL 2
        // profile's programs swap them back.
        const GLint size = attribute.size == GL_BGRA && !m_profile.Desktop() ? 4 : attribute.size;
        if (attribute.enabled) {
            glVertexAttribPointer(i, size, attribute.type, attribute.normalized,
                                  static_cast<GLsizei>(stride),
                                  reinterpret_cast<const void*>(
                                      static_cast<std::uintptr_t>(offset + attribute.offset)));
        }
    }
    m_attributeBuffer = buffer;
    m_attributeOffset = offset;
    m_attributeStride = stride;
    m_attributeLayoutVersion = m_layoutVersion;
}

// Brings the GL in line with the device state before a draw. The order matters: targets first,
// since the key, depth test and viewport depend on them; then the layout, which feeds the key;
// then the program, raster state, derived matrices, uniforms and textures. Vertex attributes are
// not set here. On failure the caller must not draw.
KResult DeviceImpl::PrepareDraw() {
    if (!BindTargets()) {
        return DeviceResult::InvalidCall;
    }
    // Taking the back buffer out of the window changes the framebuffer to draw into, so the
    // targets have to be bound again before anything reads their properties.
    if (DrawNeedsWhatTheWindowLacks()) {
        MoveBackBufferOutOfWindow();
        if (!BindTargets()) {
            return DeviceResult::InvalidCall;
        }
    }
    if (m_layoutDirty) {
        // A vertex declaration wins over the FVF code. The new version number makes SetAttributes
        // set its pointers again even if the buffer and stride are the same, and the key is
        // rebuilt because it contains parts of the layout.
        m_layout = m_declaration ? LayoutFromDeclaration(m_declaration->GetElements())
                                 : LayoutFromFvf(m_fvf);
        ++m_layoutVersion;
        m_layoutDirty = false;
        m_keyDirty = true;
    }
    if ((m_layout.attributes[ShaderInterface::AttribPosition].enabled) == false) {
        return DeviceResult::InvalidCall;
    }
    bool generated = false;
    if (m_userProgram != 0) {
        ShaderProgram* found = nullptr;
        for (auto& program : m_userPrograms) {
            if (program->program == m_userProgram) {
                found = program.get();
            }
        }
        m_program = found;
        // BuildKey does not run for a user program, so nothing tells which stages it samples; all
        // of them get a texture and a sampler.
        m_stageCount = MaxTextureStages;
    } else if (m_keyDirty || m_program == nullptr) {
        FixedFunctionKey key;
        BuildKey(key);
        const std::uint64_t missesBefore = m_programs.misses;
        m_program = m_programs.Get(key, m_gl);
        generated = m_programs.misses != missesBefore;
        m_keyDirty = false;
    }
    if (m_program == nullptr) {
        return DeviceResult::DriverInternalError;
    }
    ShaderProgram* const drawn =
        m_constantFragments ? ConstantFragmentProgram(*m_program, m_userProgram != 0) : m_program;
    if (drawn == nullptr) {
        return DeviceResult::DriverInternalError;
    }
    if (generated) {
        ++m_programMisses;
    } else {
        ++m_programHits;
    }
    if (m_rasterDirty) {
        ApplyRasterState();
    }
    // Targets 1 to 3 of the fixed-function path hold camera-space normal and position of what
    // is drawn with depth writes: opaque scene geometry, not overlays or see-through sprites.
    const auto& rs = m_renderStates;
    // Packs four mask bits per target, target i at bit i * 4. With targets 1 and 2 fully written
    // and 3 masked off, it is 0x0FF0 for the generated programs. Bit 0 marks a user program, so
    // that switching between the two kinds counts as a change even when the masks agree.
    std::uint32_t gbuffer = 0;
    for (std::uint32_t i = 1; i < MaxRenderTargets; ++i) {
        std::uint32_t mask = rs[RenderState::ColorWriteEnable1 + (i - 1)];
        if (m_userProgram == 0) {
            // Target 1 has the added condition that the vertices carry normals; without them it
            // keeps what it holds.
            const bool written = !m_layout.pretransformed && rs[RenderState::ZWriteEnable] != 0 &&
                                 (i != 1 || m_layout.hasNormal);
            mask = written ? mask : 0;
        }
        gbuffer |= (mask & 15u) << (i * 4);
    }
    gbuffer |= m_userProgram != 0 ? 1u : 0u;
    // This has to follow ApplyRasterState, which resets m_gbufferMask to force the comparison to
    // fail.
    if (gbuffer != m_gbufferMask) {
        if (m_profile.Desktop()) {
            // The generated programs store geometry values in these targets, and blending would
            // mix them with what lies behind, so blending there is left to user programs.
            const bool blendAll = m_userProgram != 0 && rs[RenderState::AlphaBlendEnable] != 0;
            for (std::uint32_t i = 1; i < MaxRenderTargets; ++i) {
                m_gl.ColorMask(i, (gbuffer >> (i * 4)) & 15u);
                m_gl.Blend(i, blendAll);
            }
        } else {
            ChooseDrawBuffers(gbuffer);
        }
        m_gbufferMask = gbuffer;
    }
    if (m_derivedDirty) {
        UpdateDerived();
    }
    m_gl.UseProgram(drawn->program);
    UploadUniforms(*drawn);
    // With no active stage, unit 0 is still given a texture and a sampler. An empty stage, or one
    // whose texture is not valid, gets m_whiteTexture, so no unit in this range keeps a texture
    // from an earlier draw.
    const std::uint32_t stages = std::max<std::uint32_t>(m_stageCount, 1);
    for (std::uint32_t s = 0; s < stages; ++s) {
        const Texture* texture = m_textures[s].get();
        m_gl.BindTexture(s, texture != nullptr && texture->IsValid() ? texture->GetGLName()
                                                                     : m_whiteTexture);
    }
    ApplySamplers(stages);
    return S_OK;
}

// One mask has to serve all targets above 0 here, so the last non-zero one is kept. For 0x0FF0
// with targets 1 and 2 set, m_gbufferTargets becomes 7 and the mask 15; target 0 is in the set
// regardless. A target with a mask but no surface is left out.
void DeviceImpl::ChooseDrawBuffers(std::uint32_t gbuffer) {
    m_gbufferTargets = 1;
    m_gbufferColorMask = 0;
    bool masksDiffer = false;
    for (std::uint32_t i = 1; i < MaxRenderTargets; ++i) {
        const std::uint32_t mask = (gbuffer >> (i * 4)) & 15u;
        if (mask == 0 || !m_targets[i]) {
            continue;
        }
        masksDiffer |= m_gbufferColorMask != 0 && mask != m_gbufferColorMask;
        m_gbufferColorMask = mask;
        m_gbufferTargets |= 1u << i;
    }
    const std::uint32_t colorMask = m_renderStates[RenderState::ColorWriteEnable] & 15u;
    // A generated program that blends into target 0 while it also writes the others needs two
    // passes, because blending must reach the first target alone. Each pass can then have its own
    // mask, so a difference from target 0's mask is noted as missing just for draws in one pass.
    m_splitTargets = m_gbufferTargets != 1 && m_userProgram == 0 &&
                     m_renderStates[RenderState::AlphaBlendEnable] != 0;
    if (masksDiffer ||
        (m_gbufferTargets != 1 && !m_splitTargets && m_gbufferColorMask != colorMask)) {
        m_profile.NoteMissing(MissingFeature::ColorMasks);
    }
    if (m_windowBound) {
        return;
    }
    SelectDrawBuffers(m_gbufferTargets);
}

// Appends data to a streaming buffer and returns the byte offset where it landed. Within one
// storage, written bytes are not overwritten, so earlier draws can still read theirs. alignment
// must not be 0; the callers pass a stride they have checked or an index size.
std::uint32_t DeviceImpl::StreamWrite(GLuint buffer, std::uint32_t& capacity,
                                      std::uint32_t& position, const void* data, std::uint32_t size,
                                      std::uint32_t alignment) {
    // Rounds up to a multiple of the alignment, which need not be a power of two: position 100
    // with a stride of 24 gives 120, so the offset is a whole number of vertices.
    std::uint32_t start = (position + alignment - 1) / alignment * alignment;
    const GLenum target = BindForUpload(buffer, buffer == m_streamIndices);
    if (start + size > capacity) {
        // A full ring starts over in fresh storage; the GL keeps the old one for draws in flight.
        capacity = std::max(capacity, std::max<std::uint32_t>(size * 2, 1u << 20));
        glBufferData(target, capacity, nullptr, GL_STREAM_DRAW);
        start = 0;
    }
    glBufferSubData(target, start, size, data);
    if (target == GL_COPY_WRITE_BUFFER) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    position = start + size;
    return start;
}

// Pairs with BeforeDraw, which gets the same count ahead of Issue. Draws that are refused or empty
// return before both, so they are neither counted nor reported.
void DeviceImpl::CountDrawn(std::uint32_t elements) {
    ++m_draws;
    m_handover.AfterDraw(elements);
}

KResult DeviceImpl::DrawPrimitive(std::uint32_t type, std::uint32_t startVertex,
                                  std::uint32_t primitiveCount) {
    if (IsLost()) {
        return DeviceResult::Lost;
    }
    const GLenum mode = PrimitiveOf(type);
    if (mode == GL_INVALID_ENUM || !m_stream || !m_stream->IsValid()) {
        return DeviceResult::InvalidCall;
    }
    if (primitiveCount == 0) {
        return S_OK;
    }
    const std::uint32_t count = VertexCountOf(type, primitiveCount);
    const std::uint32_t stride = m_streamStride;
    // The sum is done in 64 bits: start vertex 200,000,000 at a stride of 32 is past what 32 bits
    // hold and could otherwise wrap round to a small, acceptable number.
    if (stride == 0 || m_streamOffset +
                               (static_cast<std::uint64_t>(startVertex) + count - 1) * stride +
                               std::min(stride, m_layout.size) >
                           m_stream->GetLength()) {
        return DeviceResult::InvalidCall;
    }
    const KResult prepared = PrepareDraw();
    if (Failed(prepared)) {
        return prepared;
    }
    DrawCall call{mode, count, m_stream->GetGLName(), m_streamOffset, stride};
    // The start vertex goes into first and not into the offset, so SetAttributes can keep its
    // pointers from one draw to the next.
    call.first = startVertex;
    m_handover.BeforeDraw(count);
    Issue(call);
    CountDrawn(count);
    return S_OK;
}

// The two unnamed parameters, the lowest index and the vertex count, are not used: the vertices
// already lie in the bound stream, so there is no range to upload.
KResult DeviceImpl::DrawIndexedPrimitive(std::uint32_t type, std::int32_t baseVertex, std::uint32_t,
                                         std::uint32_t, std::uint32_t startIndex,
                                         std::uint32_t primitiveCount) {
    if (IsLost()) {
        return DeviceResult::Lost;
    }
    const GLenum mode = PrimitiveOf(type);
    if (mode == GL_INVALID_ENUM || !m_stream || !m_stream->IsValid() || !m_indices ||
        !m_indices->IsValid() || m_streamStride == 0) {
        return DeviceResult::InvalidCall;
    }
    if (primitiveCount == 0) {
        return S_OK;
    }
    const std::uint32_t count = VertexCountOf(type, primitiveCount);
    const std::uint32_t indexSize = m_indices->GetFormat() == Format::Index32 ? 4 : 2;
    // Checks the end of the index range in bytes: start 6 and two listed triangles of 16-bit
    // indices need (6 + 6) * 2 = 24 bytes. Having passed, startIndex * indexSize below lies within
    // the buffer.
    if ((static_cast<std::uint64_t>(startIndex) + count) * indexSize > m_indices->GetLength()) {
        return DeviceResult::InvalidCall;
    }
    const KResult prepared = PrepareDraw();
    if (Failed(prepared)) {
        return prepared;
    }
    DrawCall call{mode, count, m_stream->GetGLName(), m_streamOffset, m_streamStride};
    call.indexBuffer = m_indices->GetGLName();
    call.indexSize = indexSize;
    call.indexOffset = startIndex * indexSize;
    const std::uint8_t* copy = m_indices->MemoryCopy();
    // The copy pointer is moved to the draw's first index, as DrawCall expects, while indexOffset
    // counts from the start of the GL buffer. Without a copy it has to stay null, not become a
    // bare offset.
    call.indexCopy = copy != nullptr ? copy + call.indexOffset : nullptr;
    call.baseVertex = baseVertex;
    m_handover.BeforeDraw(count);
    Issue(call);
    CountDrawn(count);
    return S_OK;
}

KResult DeviceImpl::DrawPrimitiveUP(std::uint32_t type, std::uint32_t primitiveCount,
                                    const void* vertices, std::uint32_t stride) {
    if (IsLost()) {
        return DeviceResult::Lost;
    }
    const GLenum mode = PrimitiveOf(type);
    if (mode == GL_INVALID_ENUM || vertices == nullptr || stride == 0) {
        return DeviceResult::InvalidCall;
    }
    // Drawing from memory leaves no stream or index buffer set, as the device defines.
    m_stream.reset();
    m_indices.reset();
    if (primitiveCount == 0) {
        return S_OK;
    }
    const std::uint32_t count = VertexCountOf(type, primitiveCount);
    const KResult prepared = PrepareDraw();
    if (Failed(prepared)) {
        return prepared;
    }
    // Runs after PrepareDraw so that a refused draw uploads nothing. Aligning to the stride makes
    // the division below exact: data placed at byte 120 with a stride of 24 starts at vertex 5.
    const std::uint32_t start =
        StreamWrite(m_streamVertices, m_streamVertexCapacity, m_streamVertexPosition, vertices,
                    count * stride, stride);
    DrawCall call{mode, count, m_streamVertices, 0, stride};
    call.first = start / stride;
    m_handover.BeforeDraw(count);
    Issue(call);
    CountDrawn(count);
    return S_OK;
}

KResult DeviceImpl::DrawIndexedPrimitiveUP(std::uint32_t type, std::uint32_t minIndex,
                                           std::uint32_t vertexCount, std::uint32_t primitiveCount,
                                           const void* indices, std::uint32_t indexFormat,
                                           const void* vertices, std::uint32_t stride) {
    if (IsLost()) {
        return DeviceResult::Lost;
    }
    const GLenum mode = PrimitiveOf(type);
    if (mode == GL_INVALID_ENUM || vertices == nullptr || indices == nullptr || stride == 0 ||
        (indexFormat != Format::Index16 && indexFormat != Format::Index32)) {
        return DeviceResult::InvalidCall;
    }
    m_stream.reset();
    m_indices.reset();
    if (primitiveCount == 0) {
        return S_OK;
    }
    const std::uint32_t count = VertexCountOf(type, primitiveCount);
    const std::uint32_t indexSize = indexFormat == Format::Index32 ? 4 : 2;
    const KResult prepared = PrepareDraw();
    if (Failed(prepared)) {
        return prepared;
    }
    // Indices count from the start of the caller's array, so the vertices before minIndex are
    // uploaded as well: minIndex 10 with 20 vertices of 24 bytes sends 720 bytes. The indices then
    // need no change, and the base vertex alone moves them to where the data landed.
    const std::uint32_t vertexBytes = (minIndex + vertexCount) * stride;
    const std::uint32_t start = StreamWrite(m_streamVertices, m_streamVertexCapacity,
                                            m_streamVertexPosition, vertices, vertexBytes, stride);
    const std::uint32_t indexStart =
        StreamWrite(m_streamIndices, m_streamIndexCapacity, m_streamIndexPosition, indices,
                    count * indexSize, indexSize);
    DrawCall call{mode, count, m_streamVertices, 0, stride};
    call.indexBuffer = m_streamIndices;
    call.indexSize = indexSize;
    call.indexOffset = indexStart;
    // This points into the caller's memory, which is good just for the length of this call, so
    // Issue must not keep it.
    call.indexCopy = static_cast<const std::uint8_t*>(indices);
    call.baseVertex = static_cast<std::int32_t>(start / stride);
    m_handover.BeforeDraw(count);
    Issue(call);
    CountDrawn(count);
    return S_OK;
}

ShaderProgram* DeviceImpl::ConstantFragmentProgram(const ShaderProgram& program, bool user) {
    auto found = m_constantPrograms.find(&program);
    if (found != m_constantPrograms.end() && found->second->program != 0) {
        return found->second.get();
    }
    std::string log;
    auto entry = std::make_unique<ShaderProgram>();
    entry->program = BuildConstantFragmentProgram(program.program, m_profile.ShaderHeader(), log);
    if (entry->program == 0) {
        return nullptr;
    }
    // The device's own uniforms keep their names in the vertex stage: "u" in the generated
    // programs, "kvt_" in the effects'.
    entry->FindLocations(user ? "kvt_" : "u");
    // The object stays where it is when its unique_ptr moves into the map, so this pointer remains
    // good afterwards, even if the map grows.
    ShaderProgram* const result = entry.get();
    m_constantPrograms[&program] = std::move(entry);
    return result;
}

void DeviceImpl::SetConstantFragments(bool on) {
    m_constantFragments = on;
}

// Makes a linked GL program replace the generated ones; 0 goes back to those. A name that is no
// program, or one that is not linked, is refused and leaves the current choice as it was.
KResult DeviceImpl::SetShaderProgram(unsigned int program) {
    if (program == m_userProgram) {
        return S_OK;
    }
    if (program != 0) {
        ShaderProgram* entry = nullptr;
        for (const auto& known : m_userPrograms) {
            if (known->program == program) {
                entry = known.get();
            }
        }
        // A program seen before is still the one it was until it is forgotten; only a new one
        // is checked and has its uniforms looked up, not every pass that sets it again.
        if (entry == nullptr) {
            GLint linked = GL_FALSE;
            // Asked first because querying the link status of a name that is no program would
            // raise a GL error.
            if (!glIsProgram(program)) {
                return DeviceResult::InvalidCall;
            }
            glGetProgramiv(program, GL_LINK_STATUS, &linked);
            if (!linked) {
                return DeviceResult::InvalidCall;
            }
            m_userPrograms.push_back(std::make_unique<ShaderProgram>());
            entry = m_userPrograms.back().get();
            entry->program = program;
            entry->owned = false;
            entry->FindLocations("kvt_");
        }
    }
    m_userProgram = program;
    // The remembered program belongs to the old choice, so it is dropped and the key marked for
    // rebuilding. The masks and blending of the extra targets follow different rules for user
    // programs, hence the reset of m_gbufferMask too.
    m_keyDirty = true;
    m_program = nullptr;
    m_gbufferMask = 0xFFFFFFFFu;
    return S_OK;
}

// Has to be called when a user program is deleted: the GL may give its name to a new program, and
// SetShaderProgram would then take the old entry with its old uniform locations for the new one.
// If the program is in use, drawing falls back to the generated ones.
void DeviceImpl::ForgetShaderProgram(unsigned int program) {
    if (program == 0) {
        return;
    }
    if (m_userProgram == program) {
        m_userProgram = 0;
        m_keyDirty = true;
        m_program = nullptr;
        m_gbufferMask = 0xFFFFFFFFu;
    }
    for (auto it = m_userPrograms.begin(); it != m_userPrograms.end();) {
        if ((*it)->program == program) {
            m_constantPrograms.erase(it->get());
            it = m_userPrograms.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace Platform

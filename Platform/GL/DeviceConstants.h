/*
 * Names the integers passed to the device, grouped in one namespace for each kind of argument,
 * with small functions that pack vertex format and shader version codes. Everything is constexpr,
 * so the names can serve as case labels, array sizes and table entries. Most values are plain
 * std::uint32_t, so the compiler cannot tell the groups apart: Fill::Point, TextureFilter::Point
 * and LightType::Point are all 1. Some groups are bit masks to be combined, others are exclusive
 * numbers to be compared whole, and three of them end in a Count that sizes a table.
 */
#pragma once
// The numbers the engine speaks to the graphics device. They keep the values of the original
// fixed-function device so that stored states and the engine's tables carry over unchanged; the
// device translates them to OpenGL internally.
#include <cstdint>

#include "Generic/ResultCodes.h"

namespace Platform {

// Result codes of device operations beyond the generic ones.
namespace DeviceResult {
// The codes of this group have bit 31 set, Pending included, so a test of that bit alone counts
// "not ready yet" as a failure. Compare the whole code to tell them apart; Lost and NotReset
// differ by only one.
constexpr KResult Lost = static_cast<KResult>(0x88760868u);
constexpr KResult NotReset = static_cast<KResult>(0x88760869u);
constexpr KResult NotAvailable = static_cast<KResult>(0x8876086Au);
constexpr KResult InvalidCall = static_cast<KResult>(0x8876086Cu);
constexpr KResult OutOfVideoMemory = static_cast<KResult>(0x8876017Cu);
constexpr KResult DriverInternalError = static_cast<KResult>(0x88760827u);
// The image loader's answer to a file that is not a readable image.
constexpr KResult InvalidData = static_cast<KResult>(0x88760B59u);
// "Not ready yet": returned by objects with nothing to draw.
constexpr KResult Pending = static_cast<KResult>(0x8000000Au);
} // namespace DeviceResult

namespace DeviceType {
constexpr std::uint32_t Hardware = 1;
constexpr std::uint32_t Reference = 2; // forced software rasteriser
constexpr std::uint32_t Software = 3;
} // namespace DeviceType

namespace RenderState {
// State numbers are sparse. A table indexed by them needs RenderState::Count slots, and the
// numbers between the named ones are gaps.
constexpr std::uint32_t ZEnable = 7;
constexpr std::uint32_t FillMode = 8;
constexpr std::uint32_t ShadeMode = 9;
constexpr std::uint32_t ZWriteEnable = 14;
constexpr std::uint32_t AlphaTestEnable = 15;
constexpr std::uint32_t LastPixel = 16;
// SrcBlend and DestBlend take values of the Blend namespace, whose numbering starts at 1, so 0 is
// not a way to write Blend::Zero.
constexpr std::uint32_t SrcBlend = 19;
constexpr std::uint32_t DestBlend = 20;
constexpr std::uint32_t CullMode = 22;
constexpr std::uint32_t ZFunc = 23;
constexpr std::uint32_t AlphaRef = 24;
constexpr std::uint32_t AlphaFunc = 25;
constexpr std::uint32_t DitherEnable = 26;
constexpr std::uint32_t AlphaBlendEnable = 27;
constexpr std::uint32_t FogEnable = 28;
constexpr std::uint32_t SpecularEnable = 29;
constexpr std::uint32_t FogColor = 34;
constexpr std::uint32_t FogTableMode = 35;
// The float is stored by its bits: a start of 10.0f is 0x41200000. Converting the number itself to
// an integer would give 10, which reads back as almost zero.
constexpr std::uint32_t FogStart = 36;   // float bits
constexpr std::uint32_t FogEnd = 37;     // float bits
constexpr std::uint32_t FogDensity = 38; // float bits
constexpr std::uint32_t RangeFogEnable = 48;
constexpr std::uint32_t StencilEnable = 52;
constexpr std::uint32_t StencilFail = 53;
constexpr std::uint32_t StencilZFail = 54;
constexpr std::uint32_t StencilPass = 55;
constexpr std::uint32_t StencilFunc = 56;
constexpr std::uint32_t StencilRef = 57;
constexpr std::uint32_t StencilMask = 58;
constexpr std::uint32_t StencilWriteMask = 59;
constexpr std::uint32_t TextureFactor = 60;
// Stage 7 gives 135, directly below Clipping, so a stage above 7 would run into unrelated states.
constexpr std::uint32_t Wrap0 = 128; // Wrap0 + i for stage i, 0..7
constexpr std::uint32_t Clipping = 136;
constexpr std::uint32_t Lighting = 137;
constexpr std::uint32_t Ambient = 139;
constexpr std::uint32_t FogVertexMode = 140;
constexpr std::uint32_t ColorVertex = 141;
constexpr std::uint32_t LocalViewer = 142;
constexpr std::uint32_t NormalizeNormals = 143;
// This state and the next three take a MaterialSource value, which picks the material's own colour
// or one of the vertex colours for that term.
constexpr std::uint32_t DiffuseMaterialSource = 145;
constexpr std::uint32_t SpecularMaterialSource = 146;
constexpr std::uint32_t AmbientMaterialSource = 147;
constexpr std::uint32_t EmissiveMaterialSource = 148;
constexpr std::uint32_t PointSize = 154; // float bits
constexpr std::uint32_t MultisampleAntialias = 161;
// Covers render target 0 only. Targets 1 to 3 have their masks at 190 to 192, so the state for
// target i above 0 is ColorWriteEnable1 + i - 1, not ColorWriteEnable + i.
constexpr std::uint32_t ColorWriteEnable = 168;
constexpr std::uint32_t BlendOp = 171;
constexpr std::uint32_t ScissorTestEnable = 174;
constexpr std::uint32_t SlopeScaleDepthBias = 175; // float bits
constexpr std::uint32_t ColorWriteEnable1 = 190;
constexpr std::uint32_t ColorWriteEnable2 = 191;
constexpr std::uint32_t ColorWriteEnable3 = 192;
// Holds the constant colour itself; Blend::BlendFactor is the factor that makes blending use it.
constexpr std::uint32_t BlendFactor = 193;
constexpr std::uint32_t DepthBias = 195; // float bits
// While this is off, alpha is blended with the same factors and operation as colour, and the three
// states after it have no effect.
constexpr std::uint32_t SeparateAlphaBlendEnable = 206;
constexpr std::uint32_t SrcBlendAlpha = 207;
constexpr std::uint32_t DestBlendAlpha = 208;
// The highest state number. Adding a higher one means raising Count as well, or tables sized by it
// would be indexed past their end.
constexpr std::uint32_t BlendOpAlpha = 209;
// One past the highest render state the device stores.
constexpr std::uint32_t Count = 210;
} // namespace RenderState

namespace TextureStageState {
// Sparse like the render states: Constant is 32, so a stage needs Count = 33 slots although fewer
// states have names.
constexpr std::uint32_t ColorOp = 1;
constexpr std::uint32_t ColorArg1 = 2;
constexpr std::uint32_t ColorArg2 = 3;
constexpr std::uint32_t AlphaOp = 4;
constexpr std::uint32_t AlphaArg1 = 5;
constexpr std::uint32_t AlphaArg2 = 6;
// Takes a coordinate set number combined with a value of the TexCoordIndex namespace.
constexpr std::uint32_t TexCoordIndex = 11;
constexpr std::uint32_t TextureTransformFlags = 24;
// The third operand, read by the three-argument operations MultiplyAdd and Lerp; the other
// operations use arguments 1 and 2.
constexpr std::uint32_t ColorArg0 = 26;
constexpr std::uint32_t AlphaArg0 = 27;
constexpr std::uint32_t ResultArg = 28;
constexpr std::uint32_t Constant = 32;
constexpr std::uint32_t Count = 33;
} // namespace TextureStageState

namespace TextureOp {
// Ends the chain of stages: later stages are not evaluated either. To pass a colour through a
// stage unchanged, select the Current argument instead.
constexpr std::uint32_t Disable = 1;
constexpr std::uint32_t SelectArg1 = 2;
constexpr std::uint32_t SelectArg2 = 3;
constexpr std::uint32_t Modulate = 4;
// Doubles the product before clamping, so 0.5 * 0.5 gives 0.5 where Modulate gives 0.25.
constexpr std::uint32_t Modulate2x = 5;
constexpr std::uint32_t Modulate4x = 6;
constexpr std::uint32_t Add = 7;
constexpr std::uint32_t AddSigned = 8;
constexpr std::uint32_t AddSigned2x = 9;
constexpr std::uint32_t Subtract = 10;
// Sum minus product, which cannot exceed 1 for inputs up to 1: 0.5 and 0.5 give 0.75.
constexpr std::uint32_t AddSmooth = 11;
constexpr std::uint32_t BlendDiffuseAlpha = 12;
constexpr std::uint32_t BlendTextureAlpha = 13;
constexpr std::uint32_t BlendFactorAlpha = 14;
constexpr std::uint32_t BlendCurrentAlpha = 16;
constexpr std::uint32_t DotProduct3 = 24;
constexpr std::uint32_t MultiplyAdd = 25;
constexpr std::uint32_t Lerp = 26;
} // namespace TextureOp

namespace TextureArg {
constexpr std::uint32_t Diffuse = 0;
constexpr std::uint32_t Current = 1;
constexpr std::uint32_t Texture = 2;
constexpr std::uint32_t TFactor = 3;
constexpr std::uint32_t Specular = 4;
constexpr std::uint32_t Temp = 5;
constexpr std::uint32_t Constant = 6;
// Separates the source from the modifiers. Texture | Complement is 0x12; masking with 0x0F gives
// 2, the texture, and the remaining 0x10 asks for one minus its value. Diffuse is 0, so it can be
// recognised only after masking.
constexpr std::uint32_t SelectMask = 0x0F;
constexpr std::uint32_t Complement = 0x10;
constexpr std::uint32_t AlphaReplicate = 0x20;
} // namespace TextureArg

// Texture coordinate index: the low bits pick a coordinate set, the high bits generate one.
namespace TexCoordIndex {
constexpr std::uint32_t PassThru = 0;
constexpr std::uint32_t CameraSpaceNormal = 0x10000;
constexpr std::uint32_t CameraSpacePosition = 0x20000;
// The generators are numbers in the high half, not flags: this one shares bits with both
// generators before it. Compare the whole high half. For example, 0x20001 is CameraSpacePosition
// with coordinate set 1.
constexpr std::uint32_t CameraSpaceReflectionVector = 0x30000;
constexpr std::uint32_t SphereMap = 0x40000;
} // namespace TexCoordIndex

namespace TextureTransformFlags {
constexpr std::uint32_t Disable = 0;
constexpr std::uint32_t Count1 = 1;
constexpr std::uint32_t Count2 = 2;
constexpr std::uint32_t Count3 = 3;
constexpr std::uint32_t Count4 = 4;
// A flag added to a count, unlike the values above it. Count3 | Projected is 259: three
// coordinates are produced and the first two are divided by the third before the lookup.
constexpr std::uint32_t Projected = 256;
} // namespace TextureTransformFlags

namespace SamplerState {
constexpr std::uint32_t AddressU = 1;
constexpr std::uint32_t AddressV = 2;
constexpr std::uint32_t AddressW = 3;
// Has an effect only where an address mode is TextureAddress::Border.
constexpr std::uint32_t BorderColor = 4;
constexpr std::uint32_t MagFilter = 5;
constexpr std::uint32_t MinFilter = 6;
constexpr std::uint32_t MipFilter = 7;
constexpr std::uint32_t MipMapLodBias = 8; // float bits
// Despite the name, this is the index of the largest image that may be used: 0 allows the full
// chain, 1 skips the top level.
constexpr std::uint32_t MaxMipLevel = 9;
constexpr std::uint32_t MaxAnisotropy = 10;
constexpr std::uint32_t Count = 11;
} // namespace SamplerState

namespace TextureAddress {
constexpr std::uint32_t Wrap = 1;
constexpr std::uint32_t Mirror = 2;
constexpr std::uint32_t Clamp = 3;
constexpr std::uint32_t Border = 4;
// Mirrors around zero once and then clamps, so -0.3 samples at 0.3 and -1.5 samples at the far
// edge.
constexpr std::uint32_t MirrorOnce = 5;
} // namespace TextureAddress

namespace TextureFilter {
// As a mip filter this turns mipmapping off. OpenGL keeps the minifying and mip filters in one
// parameter, so translating either of them needs both values.
constexpr std::uint32_t None = 0;
constexpr std::uint32_t Point = 1;
constexpr std::uint32_t Linear = 2;
constexpr std::uint32_t Anisotropic = 3;
} // namespace TextureFilter

namespace Blend {
constexpr std::uint32_t Zero = 1;
constexpr std::uint32_t One = 2;
constexpr std::uint32_t SrcColor = 3;
constexpr std::uint32_t InvSrcColor = 4;
constexpr std::uint32_t SrcAlpha = 5;
constexpr std::uint32_t InvSrcAlpha = 6;
constexpr std::uint32_t DestAlpha = 7;
constexpr std::uint32_t InvDestAlpha = 8;
constexpr std::uint32_t DestColor = 9;
constexpr std::uint32_t InvDestColor = 10;
constexpr std::uint32_t SrcAlphaSat = 11;
// As a source factor, this and the next value also fix the destination factor to the opposite one,
// so the separately set DestBlend is overridden.
constexpr std::uint32_t BothSrcAlpha = 12;
constexpr std::uint32_t BothInvSrcAlpha = 13;
constexpr std::uint32_t BlendFactor = 14;
constexpr std::uint32_t InvBlendFactor = 15;
} // namespace Blend

namespace BlendOp {
constexpr std::uint32_t Add = 1;
// Source minus destination; RevSubtract swaps them. With weighted values 0.75 and 0.25 this gives
// 0.5, and the reverse clamps to 0 in an unsigned target.
constexpr std::uint32_t Subtract = 2;
constexpr std::uint32_t RevSubtract = 3;
constexpr std::uint32_t Min = 4;
constexpr std::uint32_t Max = 5;
} // namespace BlendOp

namespace CompareFunc {
// One less than each value is a mask of accepted outcomes: 1 for less, 2 for equal, 4 for greater.
// LessEqual is 4, and 4 - 1 = 3 accepts less and equal. OpenGL's comparison enums run in the same
// order.
constexpr std::uint32_t Never = 1;
constexpr std::uint32_t Less = 2;
constexpr std::uint32_t Equal = 3;
constexpr std::uint32_t LessEqual = 4;
constexpr std::uint32_t Greater = 5;
constexpr std::uint32_t NotEqual = 6;
constexpr std::uint32_t GreaterEqual = 7;
constexpr std::uint32_t Always = 8;
} // namespace CompareFunc

namespace StencilOp {
constexpr std::uint32_t Keep = 1;
constexpr std::uint32_t Zero = 2;
constexpr std::uint32_t Replace = 3;
// The two Sat forms stop at the ends of the range, while Incr and Decr wrap: with 8 stencil bits,
// 255 stays 255 here but becomes 0 with Incr.
constexpr std::uint32_t IncrSat = 4;
constexpr std::uint32_t DecrSat = 5;
constexpr std::uint32_t Invert = 6;
constexpr std::uint32_t Incr = 7;
constexpr std::uint32_t Decr = 8;
} // namespace StencilOp

// Windings as seen on the screen, y pointing down.
namespace Cull {
constexpr std::uint32_t None = 1;
// Names the winding that is thrown away, not the one that is kept.
constexpr std::uint32_t Clockwise = 2;
constexpr std::uint32_t CounterClockwise = 3;
} // namespace Cull

namespace Fill {
constexpr std::uint32_t Point = 1;
constexpr std::uint32_t Wireframe = 2;
constexpr std::uint32_t Solid = 3;
} // namespace Fill

namespace Shade {
constexpr std::uint32_t Flat = 1;
constexpr std::uint32_t Gouraud = 2;
} // namespace Shade

namespace FogMode {
constexpr std::uint32_t None = 0;
constexpr std::uint32_t Exp = 1;
constexpr std::uint32_t Exp2 = 2;
// Uses FogStart and FogEnd, while both exponential modes use FogDensity. With start 20 and end
// 100, a point at distance 40 keeps (100 - 40) / (100 - 20) = 0.75 of its own colour.
constexpr std::uint32_t Linear = 3;
} // namespace FogMode

namespace MaterialSource {
constexpr std::uint32_t Material = 0;
constexpr std::uint32_t Color1 = 1; // the vertex's diffuse colour
constexpr std::uint32_t Color2 = 2; // the vertex's specular colour
} // namespace MaterialSource

// Colour write mask bits.
namespace ColorWrite {
constexpr std::uint32_t Red = 1;
constexpr std::uint32_t Green = 2;
constexpr std::uint32_t Blue = 4;
constexpr std::uint32_t Alpha = 8;
// The union of the four bits. Without Alpha the mask is 7, which writes colour and leaves the
// target's alpha alone.
constexpr std::uint32_t All = 15;
} // namespace ColorWrite

// Flexible vertex format bits.
namespace Fvf {
constexpr std::uint32_t Xyz = 0x002;
constexpr std::uint32_t XyzRhw = 0x004; // pre-transformed: pixels, reciprocal w
// Contains the bit of Xyz, so testing fvf & Xyz would accept this format too. Mask with
// PositionMask and compare the result whole.
constexpr std::uint32_t Xyzw = 0x4002;
constexpr std::uint32_t PositionMask = 0x400E;
constexpr std::uint32_t Normal = 0x010;
constexpr std::uint32_t PSize = 0x020;
constexpr std::uint32_t Diffuse = 0x040;
constexpr std::uint32_t Specular = 0x080;
// The field holds a number, not flags: Tex3 is 0x300, which includes the bits of Tex1 and Tex2.
// Read the count as (fvf & TexCountMask) >> TexCountShift, here 3.
constexpr std::uint32_t TexCountMask = 0xF00;
constexpr std::uint32_t TexCountShift = 8;
constexpr std::uint32_t Tex0 = 0x000;
constexpr std::uint32_t Tex1 = 0x100;
constexpr std::uint32_t Tex2 = 0x200;
constexpr std::uint32_t Tex3 = 0x300;
constexpr std::uint32_t Tex4 = 0x400;
constexpr std::uint32_t Tex5 = 0x500;
constexpr std::uint32_t Tex6 = 0x600;
constexpr std::uint32_t Tex7 = 0x700;
constexpr std::uint32_t Tex8 = 0x800;
// Coordinate set sizes (default 2 floats): two bits per set from bit 16.
constexpr std::uint32_t TexCoordSize1(std::uint32_t set) {
    // The two-bit code is not the size: 0 means 2 floats, 1 means 3, 2 means 4 and 3 means 1. For
    // set 1 this gives 3 << 18 = 0xC0000. set must be 0 to 7, as set 8 would shift by the full 32
    // bits.
    return 3u << (set * 2 + 16);
}
constexpr std::uint32_t TexCoordSize2(std::uint32_t) {
    // Two floats are coded as 0, so the set number makes no difference; the parameter lets a
    // format list its sets uniformly.
    return 0u;
}
constexpr std::uint32_t TexCoordSize3(std::uint32_t set) {
    return 1u << (set * 2 + 16);
}
constexpr std::uint32_t TexCoordSize4(std::uint32_t set) {
    return 2u << (set * 2 + 16);
}
} // namespace Fvf

namespace PrimitiveType {
// For n primitives the groups below need n, 2n, n + 1, 3n, n + 2 and n + 2 vertices in turn: 5
// triangles take 15 as a list but 7 as a strip or fan.
constexpr std::uint32_t PointList = 1;
constexpr std::uint32_t LineList = 2;
constexpr std::uint32_t LineStrip = 3;
constexpr std::uint32_t TriangleList = 4;
constexpr std::uint32_t TriangleStrip = 5;
constexpr std::uint32_t TriangleFan = 6;
} // namespace PrimitiveType

namespace Pool {
constexpr std::uint32_t Default = 0; // does not survive a reset
constexpr std::uint32_t Managed = 1;
constexpr std::uint32_t SystemMem = 2;
constexpr std::uint32_t Scratch = 3;
} // namespace Pool

namespace Usage {
// Bits to be combined, for example WriteOnly | Dynamic = 0x208.
constexpr std::uint32_t RenderTarget = 0x1;
constexpr std::uint32_t DepthStencil = 0x2;
constexpr std::uint32_t WriteOnly = 0x8;
constexpr std::uint32_t SoftwareProcessing = 0x10;
constexpr std::uint32_t DoNotClip = 0x20;
constexpr std::uint32_t Points = 0x40;
constexpr std::uint32_t Dynamic = 0x200;
constexpr std::uint32_t AutoGenMipMap = 0x400;
constexpr std::uint32_t QueryPostPixelShaderBlending = 0x80000;
} // namespace Usage

namespace Format {
constexpr std::uint32_t Unknown = 0;
constexpr std::uint32_t R8G8B8 = 20;
// Channels are named from the highest bits down, as in 0xAARRGGBB, so little-endian memory holds
// blue, green, red, alpha. A8B8G8R8 lies in memory as red, green, blue, alpha, the order of
// OpenGL's RGBA bytes.
constexpr std::uint32_t A8R8G8B8 = 21;
constexpr std::uint32_t X8R8G8B8 = 22;
constexpr std::uint32_t R5G6B5 = 23;
constexpr std::uint32_t A8 = 28;
constexpr std::uint32_t A8B8G8R8 = 32;
constexpr std::uint32_t X8B8G8R8 = 33;
constexpr std::uint32_t L8 = 50;
constexpr std::uint32_t A8L8 = 51;
constexpr std::uint32_t D24S8 = 75;
constexpr std::uint32_t D24X8 = 77;
constexpr std::uint32_t D16 = 80;
constexpr std::uint32_t Index16 = 101;
constexpr std::uint32_t Index32 = 102;
constexpr std::uint32_t R16F = 111;
constexpr std::uint32_t G16R16F = 112;
constexpr std::uint32_t A16B16G16R16F = 113;
constexpr std::uint32_t R32F = 114;
constexpr std::uint32_t G32R32F = 115;
constexpr std::uint32_t A32B32G32R32F = 116;
} // namespace Format

namespace MultisampleType {
constexpr std::uint32_t None = 0;
// Not a sample count, unlike the larger values of this group; the accompanying quality number
// selects the actual mode.
constexpr std::uint32_t NonMaskable = 1;
constexpr std::uint32_t Samples2 = 2;
constexpr std::uint32_t Samples4 = 4;
constexpr std::uint32_t Samples8 = 8;
constexpr std::uint32_t Samples16 = 16;
} // namespace MultisampleType

namespace TransformType {
constexpr std::uint32_t View = 2;
constexpr std::uint32_t Projection = 3;
constexpr std::uint32_t Texture0 = 16; // Texture0 + i for stage i, 0..7
constexpr std::uint32_t Texture7 = 23;
// Far above the other types, so an array indexed directly by type would need 257 entries.
constexpr std::uint32_t World = 256;
} // namespace TransformType

namespace LightType {
constexpr std::uint32_t Point = 1;
constexpr std::uint32_t Spot = 2;
constexpr std::uint32_t Directional = 3;
} // namespace LightType

namespace LockFlag {
constexpr std::uint32_t ReadOnly = 0x10;
constexpr std::uint32_t NoSysLock = 0x800;
// A promise that data already used by submitted draws will not be touched, which suits appending.
// Discard instead gives up the whole old content, which suits starting again at the beginning.
constexpr std::uint32_t NoOverwrite = 0x1000;
constexpr std::uint32_t Discard = 0x2000;
constexpr std::uint32_t DoNotWait = 0x4000;
} // namespace LockFlag

namespace ClearFlag {
constexpr std::uint32_t Target = 1;
constexpr std::uint32_t ZBuffer = 2;
// Needs a depth format with stencil bits, such as D24S8. All three flags together are 7.
constexpr std::uint32_t Stencil = 4;
} // namespace ClearFlag

namespace SwapEffect {
constexpr std::uint32_t Discard = 1;
constexpr std::uint32_t Flip = 2;
constexpr std::uint32_t Copy = 3;
} // namespace SwapEffect

namespace PresentInterval {
constexpr std::uint32_t Default = 0;
constexpr std::uint32_t One = 1;
// Presents without waiting for the display. Zero does not mean this; it selects Default.
constexpr std::uint32_t Immediate = 0x80000000u;
} // namespace PresentInterval

// Vertex declaration element types, methods and usages.
namespace DeclType {
// The float types are numbered one below their component count, so their size is (type + 1) * 4
// bytes: Float3 is 2 and takes 12.
constexpr std::uint8_t Float1 = 0;
constexpr std::uint8_t Float2 = 1;
constexpr std::uint8_t Float3 = 2;
constexpr std::uint8_t Float4 = 3;
constexpr std::uint8_t Color = 4; // packed ARGB, read as four normalised bytes
// Keeps whole numbers, so a byte of 255 reads as 255; UByte4N reads it as 1. Both keep the byte
// order, while Color has blue first in memory and needs red and blue exchanged.
constexpr std::uint8_t UByte4 = 5;
constexpr std::uint8_t Short2 = 6;
constexpr std::uint8_t Short4 = 7;
constexpr std::uint8_t UByte4N = 8;
constexpr std::uint8_t Unused = 17;
} // namespace DeclType

namespace DeclMethod {
constexpr std::uint8_t Default = 0;
} // namespace DeclMethod

namespace DeclUsage {
constexpr std::uint8_t Position = 0;
constexpr std::uint8_t BlendWeight = 1;
constexpr std::uint8_t BlendIndices = 2;
constexpr std::uint8_t Normal = 3;
constexpr std::uint8_t PSize = 4;
constexpr std::uint8_t TexCoord = 5;
constexpr std::uint8_t Tangent = 6;
constexpr std::uint8_t Binormal = 7;
// Such vertices are already in pixels and bypass the matrices and lighting, so they need a usage
// distinct from Position.
constexpr std::uint8_t PositionT = 9; // pre-transformed position
constexpr std::uint8_t Color = 10;
constexpr std::uint8_t Fog = 11;
} // namespace DeclUsage

// Capability bits the engine tests.
namespace DevCaps {
constexpr std::uint32_t HwTransformAndLight = 0x10000;
constexpr std::uint32_t PureDevice = 0x100000;
} // namespace DevCaps

// Shader version values as the capabilities report them.
constexpr std::uint32_t PixelShaderVersion(std::uint32_t major, std::uint32_t minor) {
    // Version 3.0 becomes 0xFFFF0300 and 1.4 becomes 0xFFFF0104, so versions can be compared with
    // ordinary less-than. minor must stay below 256 or it spills into major.
    return 0xFFFF0000u | (major << 8) | minor;
}
constexpr std::uint32_t VertexShaderVersion(std::uint32_t major, std::uint32_t minor) {
    // The different high half places every vertex version below every pixel version, so compare
    // only within one kind.
    return 0xFFFE0000u | (major << 8) | minor;
}

// The most the device offers at once.
constexpr std::uint32_t MaxTextureStages = 8;
// A limit on light slots, so valid indices run from 0 to 7.
constexpr std::uint32_t MaxLights = 8;
// Matches the four colour write masks; raising it would need another ColorWriteEnable state.
constexpr std::uint32_t MaxRenderTargets = 4;

} // namespace Platform

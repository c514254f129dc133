/*
 * Maps a device pixel format to the GL storage, upload layout, texel size and channel swizzle used
 * for it. The data is one constant table, and FindFormat hands out pointers into it, so lookups
 * neither allocate nor touch the GL. The internal format says how the GL keeps the texels, while
 * the upload format and type describe the bytes the CPU side supplies; the two may differ, as with
 * three-byte R8G8B8 stored as RGBA8.
 */
#include "Platform/GL/FormatTable.h"

#include "Platform/GL/DeviceConstants.h"

namespace Platform {

namespace {

constexpr GLint Rgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
// The four values name the stored channel, or constant, that a shader reads as r, g, b and a. L8
// spreads its one channel over the colour, so a byte of 255 reads as (1, 1, 1, 1) and 0 as (0, 0,
// 0, 1); A8 reads as black with the byte in alpha.
#define KVT_SWIZZLE(r, g, b, a)                                                                    \
    { r, g, b, a }

// 32-bit ARGB words are little-endian B, G, R, A bytes in memory, which GL calls BGRA.
const FormatInfo Formats[] = {
    {Format::A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4,
     KVT_SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), false, false},
    {Format::X8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4,
     KVT_SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ONE), false, false},
    {Format::A8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4,
     KVT_SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), false, false},
    {Format::X8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4,
     KVT_SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ONE), false, false},
    {Format::R8G8B8, GL_RGBA8, GL_BGR, GL_UNSIGNED_BYTE, 3,
     KVT_SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ONE), false, false},
    {Format::R5G6B5, GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2,
     KVT_SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ONE), false, false},
    {Format::A8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, KVT_SWIZZLE(GL_ZERO, GL_ZERO, GL_ZERO, GL_RED),
     false, false},
    {Format::L8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, KVT_SWIZZLE(GL_RED, GL_RED, GL_RED, GL_ONE),
     false, false},
    {Format::A8L8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2,
     KVT_SWIZZLE(GL_RED, GL_RED, GL_RED, GL_GREEN), false, false},
    {Format::R16F, GL_R16F, GL_RED, GL_HALF_FLOAT, 2, KVT_SWIZZLE(GL_RED, GL_ONE, GL_ONE, GL_ONE),
     false, false},
    {Format::G16R16F, GL_RG16F, GL_RG, GL_HALF_FLOAT, 4,
     KVT_SWIZZLE(GL_RED, GL_GREEN, GL_ONE, GL_ONE), false, false},
    {Format::A16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8,
     KVT_SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), false, false},
    {Format::R32F, GL_R32F, GL_RED, GL_FLOAT, 4, KVT_SWIZZLE(GL_RED, GL_ONE, GL_ONE, GL_ONE), false,
     false},
    {Format::G32R32F, GL_RG32F, GL_RG, GL_FLOAT, 8, KVT_SWIZZLE(GL_RED, GL_GREEN, GL_ONE, GL_ONE),
     false, false},
    {Format::A32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16,
     KVT_SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), false, false},
    {Format::D24S8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4,
     KVT_SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true, true},
    {Format::D24X8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4,
     KVT_SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true, false},
    {Format::D16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2,
     KVT_SWIZZLE(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA), true, false},
};
#undef KVT_SWIZZLE

} // namespace

const FormatInfo* FindFormat(std::uint32_t format) {
    (void)Rgba;
    // The table is static, so a returned pointer stays valid for the life of the program.
    for (const FormatInfo& info : Formats) {
        if (info.format == format) {
            return &info;
        }
    }
    // A format without a row ends here, so callers must test the result before using it.
    return nullptr;
}

} // namespace Platform

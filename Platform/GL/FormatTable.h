#pragma once
// How each pixel format of the device is stored in GL. Formats with fewer channels than RGBA read
// their missing channels as the original device does (1 for colour, 1 for alpha), through texture
// swizzles. Internal to the platform layer.
#include "Platform/GL/GLApi.h"
#include <cstdint>

namespace Platform {

struct FormatInfo {
    std::uint32_t format;
    GLenum internalFormat;
    GLenum uploadFormat; // layout of locked and uploaded memory
    GLenum uploadType;
    std::uint32_t bytesPerPixel;
    GLint swizzle[4];
    bool depth;
    bool stencil;
};

// Null for formats the device does not offer.
const FormatInfo* FindFormat(std::uint32_t format);

} // namespace Platform

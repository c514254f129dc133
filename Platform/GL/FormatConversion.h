#pragma once
// How the WebGL 2 profile stores the device's formats. WebGL 2 has no BGRA formats and no texture
// swizzles, so every colour format whose bytes or missing channels the GL cannot take as they are
// is stored four channels wide (RGBA8, or RGBA16F / RGBA32F for the float formats), converted as
// it is uploaded and back as it is read. Sampling the stored texture gives what the desktop
// profile's swizzled one gives: filtering works on each channel alone, and the filled channels
// are the constants the swizzles read. Internal to the platform layer.
#include <cstddef>
#include <cstdint>

#include "Platform/GL/FormatTable.h"
#include "Platform/GL/GLApi.h"

namespace Platform {

struct StorageFormat {
    GLenum internalFormat;
    GLenum uploadFormat;
    GLenum uploadType;
    std::uint32_t bytesPerPixel; // of the uploaded layout
    bool converted;              // uploads and reads go through ToStorage and FromStorage
    // What glReadPixels of the stored texture gives: RGBA bytes, or RGBA floats for a float one.
    GLenum readType;
    std::uint32_t readBytesPerPixel;
};

StorageFormat StorageOf(const FormatInfo& format, bool webGl2);
// Whether what is drawn into a target of the format reads back as the format defines it: not so
// in the WebGL 2 profile for formats with fewer channels than RGBA, whose stored channels take
// what the draws write.
bool KeepsChannels(const FormatInfo& format, bool webGl2);

// `count` pixels of the device's layout into the uploaded one, and from the read one back.
void ToStorage(const FormatInfo& format, const std::uint8_t* in, std::size_t count,
               std::uint8_t* out);
void FromStorage(const FormatInfo& format, const std::uint8_t* in, std::size_t count,
                 std::uint8_t* out);

} // namespace Platform

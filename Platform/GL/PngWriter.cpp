#include "Platform/GL/PngWriter.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace Platform {

bool WritePngFile(const std::string& path, std::uint32_t width, std::uint32_t height,
                  const std::uint8_t* rgba) {
    if (!rgba || width == 0 || height == 0 || width > PNG_UINT_31_MAX / 4 ||
        height > PNG_UINT_31_MAX) {
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    // A capture writes one file per frame: speed matters more than the last few per cent of size.
    image.flags = PNG_IMAGE_FLAG_FAST;
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, rgba,
                                                 static_cast<png_int_32>(width * 4), nullptr) != 0;
    png_image_free(&image);
    if (!written) {
        // A half-written file would pass for a frame.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    return written;
}

} // namespace Platform

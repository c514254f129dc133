#include "Platform/GL/PngWriter.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

namespace Platform {

namespace {

bool Writable(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba) {
    return rgba && width != 0 && height != 0 && width <= PNG_UINT_31_MAX / 4 &&
           height <= PNG_UINT_31_MAX;
}

png_image RgbaImage(std::uint32_t width, std::uint32_t height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    // A capture writes one file per frame: speed matters more than the last few per cent of size.
    image.flags = PNG_IMAGE_FLAG_FAST;
    return image;
}

} // namespace

bool EncodePng(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba,
               std::vector<std::uint8_t>& png) {
    png.clear();
    if (!Writable(width, height, rgba)) {
        return false;
    }
    const auto stride = static_cast<png_int_32>(width * 4);
    // The first pass only measures the file.
    png_image measure = RgbaImage(width, height);
    png_alloc_size_t size = 0;
    const bool measured =
        png_image_write_to_memory(&measure, nullptr, &size, 0, rgba, stride, nullptr) != 0;
    png_image_free(&measure);
    if (!measured || size == 0) {
        return false;
    }
    try {
        png.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    png_image image = RgbaImage(width, height);
    const bool encoded =
        png_image_write_to_memory(&image, png.data(), &size, 0, rgba, stride, nullptr) != 0;
    png_image_free(&image);
    png.resize(encoded ? size : 0);
    return encoded;
}

bool WritePngFile(const std::string& path, std::uint32_t width, std::uint32_t height,
                  const std::uint8_t* rgba) {
    if (!Writable(width, height, rgba)) {
        return false;
    }
    png_image image = RgbaImage(width, height);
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

namespace {

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void FlushNothing(png_structp) {}

// Kept apart from the caller so that the encoder's long jump crosses no C++ object.
bool EncodeRows(png_structp png, png_infop info, std::uint32_t width, std::uint32_t height,
                const std::uint8_t* rgba, std::vector<std::uint8_t>* out) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_write_fn(png, out, &AppendToVector, &FlushNothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    // The one row filter that costs almost nothing and still shrinks smooth gradients well.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    // Rows come as RGBA: the filler byte after each pixel is stripped on the way in.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (std::uint32_t row = 0; row < height; ++row) {
        png_write_row(png, rgba + static_cast<std::size_t>(row) * width * 4);
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool EncodeOpaquePng(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba,
                     std::vector<std::uint8_t>& png) {
    png.clear();
    if (!rgba || width == 0 || height == 0 || width > PNG_UINT_31_MAX / 4 ||
        height > PNG_UINT_31_MAX) {
        return false;
    }
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!writer) {
        return false;
    }
    png_infop info = png_create_info_struct(writer);
    const bool encoded = info && EncodeRows(writer, info, width, height, rgba, &png);
    png_destroy_write_struct(&writer, info ? &info : nullptr);
    if (!encoded) {
        png.clear();
    }
    return encoded;
}

} // namespace Platform

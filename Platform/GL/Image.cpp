/*
 * Gives bounds-checked access to single pixels and hands the whole picture to the PNG writer.
 */
#include "Platform/GL/Image.h"

#include "Platform/GL/PngWriter.h"

namespace Platform {

Image::Image(std::uint32_t width, std::uint32_t height)
    : m_width(width), m_height(height), m_pixels(static_cast<std::size_t>(width) * height * 4, 0) {}

std::uint32_t Image::GetPixel(std::uint32_t x, std::uint32_t y) const {
    if (x >= m_width || y >= m_height) {
        return 0;
    }
    const std::uint8_t* p = m_pixels.data() + (static_cast<std::size_t>(y) * m_width + x) * 4;
    // Reorders r, g, b, a bytes into one word: 1, 2, 3, 4 gives 0x04010203.
    return (static_cast<std::uint32_t>(p[3]) << 24) | (static_cast<std::uint32_t>(p[0]) << 16) |
           (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
}

KResult Image::WritePng(const std::string& path) const {
    // An empty image fails here, before the writer is called.
    if (m_width == 0 || m_height == 0) {
        return E_FAIL;
    }
    return WritePngFile(path, m_width, m_height, m_pixels.data()) ? S_OK : E_FAIL;
}

} // namespace Platform

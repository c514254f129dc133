#pragma once
// An 8-bit RGBA picture, top row first, as read back from a render target or the back buffer.
#include <cstdint>
#include <string>
#include <vector>

#include "Generic/ResultCodes.h"

namespace Platform {

class Image {
public:
    Image() = default;
    Image(std::uint32_t width, std::uint32_t height);

    std::uint32_t GetWidth() const { return m_width; }
    std::uint32_t GetHeight() const { return m_height; }
    // Bytes r, g, b, a per pixel, rows from the top.
    std::vector<std::uint8_t>& GetPixels() { return m_pixels; }
    const std::vector<std::uint8_t>& GetPixels() const { return m_pixels; }
    // The pixel at column x, row y (from the top) as 0xAARRGGBB; 0 outside the image.
    std::uint32_t GetPixel(std::uint32_t x, std::uint32_t y) const;

    // Writes a PNG file; E_FAIL when it cannot be written.
    KResult WritePng(const std::string& path) const;
    // Replaces the picture with a PNG file's (grey or RGB ones made opaque RGBA); E_FAIL, the
    // picture as it was, when the file is missing, cut short or no PNG.
    KResult ReadPng(const std::string& path);

private:
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::vector<std::uint8_t> m_pixels;
};

} // namespace Platform

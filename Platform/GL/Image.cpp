/*
 * Holds a picture as tightly packed RGBA bytes and moves it to and from PNG files. Writing hands
 * the bytes to WritePngFile; reading decodes into local storage, widens the result to four
 * channels and replaces the members only at the end, so that a failure leaves the old picture
 * alone.
 */
#include "Platform/GL/Image.h"

#include "Platform/GL/PngWriter.h"
#include "Platform/GL/StbImage.h"

#include <fstream>
#include <iterator>

namespace Platform {

// Starts as transparent black. Widening before the multiplication keeps large sizes from
// overflowing 32 bits.
Image::Image(std::uint32_t width, std::uint32_t height)
    : m_width(width), m_height(height), m_pixels(static_cast<std::size_t>(width) * height * 4, 0) {}

std::uint32_t Image::GetPixel(std::uint32_t x, std::uint32_t y) const {
    if (x >= m_width || y >= m_height) {
        return 0;
    }
    const std::uint8_t* p = m_pixels.data() + (static_cast<std::size_t>(y) * m_width + x) * 4;
    // Bytes 11 22 33 FF (hex) give 0xFF112233.
    return (static_cast<std::uint32_t>(p[3]) << 24) | (static_cast<std::uint32_t>(p[0]) << 16) |
           (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
}

KResult Image::WritePng(const std::string& path) const {
    if (m_width == 0 || m_height == 0) {
        return E_FAIL;
    }
    return WritePngFile(path, m_width, m_height, m_pixels.data()) ? S_OK : E_FAIL;
}

KResult Image::ReadPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    DecodedImage decoded;
    std::string reason;
    // A file that did not open leaves the stream failed without end of file.
    if (!in.good() && !in.eof()) {
        return E_FAIL;
    }
    // The size test comes first so that the second byte, a P in PNG's signature, can be read.
    if (bytes.size() < 8 || bytes[1] != 'P' ||
        !DecodeImage(bytes.data(), bytes.size(), decoded, reason)) {
        return E_FAIL;
    }
    const std::size_t count = static_cast<std::size_t>(decoded.width) * decoded.height;
    std::vector<std::uint8_t> rgba(count * 4);
    const std::uint32_t channels = decoded.channels;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* from = decoded.pixels.data() + i * channels;
        std::uint8_t* to = rgba.data() + i * 4;
        // One or two channels mean grey, with alpha second if present: 80, 40 becomes 80, 80, 80,
        // 40, and a lone 80 gets alpha 255.
        const bool grey = channels < 3;
        to[0] = from[0];
        to[1] = grey ? from[0] : from[1];
        to[2] = grey ? from[0] : from[2];
        to[3] = channels == 4 ? from[3] : (channels == 2 ? from[1] : 0xFF);
    }
    m_width = decoded.width;
    m_height = decoded.height;
    m_pixels = std::move(rgba);
    return S_OK;
}

} // namespace Platform

#pragma once
// PNG files of 8-bit RGBA pixels, written row by row: a capture writes one per frame, and the
// encoder holds no copy of the image while it does.
#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// Rows top to bottom, pixels as R, G, B, A bytes. False, with nothing left behind at path, when
// the file cannot be written completely.
bool WritePngFile(const std::string& path, std::uint32_t width, std::uint32_t height,
                  const std::uint8_t* rgba);

// The same file's bytes in memory, for a writer that puts them in place itself. `png` is
// replaced; false when the encoder fails.
bool EncodePng(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba,
               std::vector<std::uint8_t>& png);

// The same picture as an RGB PNG in memory, for frames whose alpha carries nothing (a capture's
// frames are opaque): the fourth byte of every pixel is dropped as the rows are encoded, and zlib
// runs at its fastest level. `png` is replaced; false when the encoder fails.
bool EncodeOpaquePng(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba,
                     std::vector<std::uint8_t>& png);

} // namespace Platform

#pragma once
// PNG files of 8-bit RGBA pixels, written row by row: a capture writes one per frame, and the
// encoder holds no copy of the image while it does.
#include <cstdint>
#include <string>

namespace Platform {

// Rows top to bottom, pixels as R, G, B, A bytes. False, with nothing left behind at path, when
// the file cannot be written completely.
bool WritePngFile(const std::string& path, std::uint32_t width, std::uint32_t height,
                  const std::uint8_t* rgba);

} // namespace Platform

#pragma once
// Image decoding and PNG writing through stb, behind checks that refuse truncated or corrupt
// files before the decoder sees them. Internal to the platform layer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

struct DecodedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t channels = 0; // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA; rows from the top
    std::vector<std::uint8_t> pixels;
};

// False, with a reason, for anything but a complete TGA or PNG image.
bool DecodeImage(const std::uint8_t* data, std::size_t size, DecodedImage& image,
                 std::string& reason);

} // namespace Platform

// The image decoder (TGA and PNG) on any bytes.
#include "Platform/GL/StbImage.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Platform::DecodedImage image;
    std::string reason;
    Platform::DecodeImage(data, size, image, reason);
    return 0;
}

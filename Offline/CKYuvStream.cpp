/*
 * Turns RGBA pictures into YUV4MPEG2 records using integer arithmetic. EncodeFrame lays the tag
 * and the three planes in one buffer, taking luma from each pixel and both colour differences from
 * the mean of each 2 x 2 block. Header goes out once, before the first record, and its sizes must
 * match the frames, because a record does not repeat them.
 */
#include "Offline/CKYuvStream.h"

#include <cstring>

namespace {

constexpr char kFrameTag[] = "FRAME\n";

std::uint8_t Clamp(int value) {
    return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

} // namespace

// BT.601 in studio range (Y 16..235, U and V 16..240 around 128), as fixed-point coefficients of
// 16 fraction bits: the weights 0.299, 0.587 and 0.114 scaled by 219/255 (or 224/255 for the
// colour differences), rounded to the nearest step, so values round as the real numbers do.
std::uint8_t CKYuvStream::Luma(int r, int g, int b) {
    // 16 << 16 is the offset of 16, and 32768 is one half, which makes the shift round. White
    // gives (56284 * 255 + 1048576 + 32768) >> 16 = 235, black 16.
    return Clamp((16829 * r + 33039 * g + 6416 * b + (16 << 16) + 32768) >> 16);
}

std::uint8_t CKYuvStream::BlueDifference(int r, int g, int b) {
    // The weights add up to -1, so a grey stays at 128; pure blue reaches 240.
    return Clamp((-9714 * r - 19071 * g + 28784 * b + (128 << 16) + 32768) >> 16);
}

std::uint8_t CKYuvStream::RedDifference(int r, int g, int b) {
    return Clamp((28784 * r - 24103 * g - 4681 * b + (128 << 16) + 32768) >> 16);
}

std::string CKYuvStream::Header(std::int32_t width, std::int32_t height, int fps) {
    // C420jpeg names the centred chroma that the block mean produces.
    return "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F" +
           std::to_string(fps) + ":1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n";
}

void CKYuvStream::EncodeFrame(const Platform::Image& frame, std::vector<std::uint8_t>& out) {
    const std::size_t width = frame.GetWidth();
    const std::size_t height = frame.GetHeight();
    // Leaves out the string's closing zero, which is no part of the record.
    const std::size_t tag = sizeof(kFrameTag) - 1;
    const std::size_t lumaSize = width * height;
    const std::size_t chromaSize = (width / 2) * (height / 2);
    // A 4 x 2 picture takes 6 + 8 + 2 * 2 = 18 bytes. A buffer reused for frames of one size is
    // not allocated again.
    out.resize(tag + lumaSize + 2 * chromaSize);
    std::memcpy(out.data(), kFrameTag, tag);
    std::uint8_t* y = out.data() + tag;
    std::uint8_t* u = y + lumaSize;
    std::uint8_t* v = u + chromaSize;
    const std::uint8_t* pixels = frame.GetPixels().data();
    for (std::size_t i = 0; i < lumaSize; ++i) {
        const std::uint8_t* p = pixels + i * 4;
        y[i] = Luma(p[0], p[1], p[2]);
    }
    for (std::size_t row = 0; row + 1 < height; row += 2) {
        const std::uint8_t* top = pixels + row * width * 4;
        const std::uint8_t* bottom = top + width * 4;
        for (std::size_t column = 0; column + 1 < width; column += 2) {
            const std::uint8_t* a = top + column * 4;
            const std::uint8_t* b = bottom + column * 4;
            // The block's mean colour, rounded.
            const int r = (a[0] + a[4] + b[0] + b[4] + 2) / 4;
            const int g = (a[1] + a[5] + b[1] + b[5] + 2) / 4;
            const int bl = (a[2] + a[6] + b[2] + b[6] + 2) / 4;
            const std::size_t at = (row / 2) * (width / 2) + column / 2;
            u[at] = BlueDifference(r, g, bl);
            v[at] = RedDifference(r, g, bl);
        }
    }
}

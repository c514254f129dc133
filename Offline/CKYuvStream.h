#pragma once
// Frames as a YUV4MPEG2 stream, the plain format that players and encoders read from a pipe:
// one text header, then per frame "FRAME\n" and the Y, U and V planes, 4:2:0 with the colour of
// each 2 x 2 block at its centre, BT.601 studio range.
#include "Platform/GL/Image.h"

#include <cstdint>
#include <string>
#include <vector>

class CKYuvStream {
public:
    // The stream's header line. Both sides must be even.
    static std::string Header(std::int32_t width, std::int32_t height, int fps);
    // One frame record ("FRAME\n" and the planes) of an RGBA picture with even sides.
    static void EncodeFrame(const Platform::Image& frame, std::vector<std::uint8_t>& out);
    // The Y, U and V values of one RGB colour.
    static std::uint8_t Luma(int r, int g, int b);
    static std::uint8_t BlueDifference(int r, int g, int b);
    static std::uint8_t RedDifference(int r, int g, int b);
};

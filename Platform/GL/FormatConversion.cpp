/*
 * Chooses how a pixel format is stored in a texture and converts tightly packed pixels to and from
 * that storage. For the WebGL 2 profile, StorageOf moves colour formats other than A8B8G8R8 to a
 * four-channel layout: bytes, halves or floats. ToStorage fills that layout before upload, and
 * FromStorage rebuilds the format's own bytes from what is read back. The layouts chosen in
 * StorageOf and the strides assumed by the two converters have to change together.
 */
#include "Platform/GL/FormatConversion.h"

#include <cstring>

#include "Platform/GL/DeviceConstants.h"

namespace Platform {

namespace {

// 1.0 as a half: sign 0, biased exponent 15, mantissa 0, so 15 << 10 = 0x3C00.
constexpr std::uint16_t HalfOne = 0x3C00;

bool IsHalf(std::uint32_t format) {
    return format == Format::R16F || format == Format::G16R16F || format == Format::A16B16G16R16F;
}

bool IsFloat(std::uint32_t format) {
    return format == Format::R32F || format == Format::G32R32F || format == Format::A32B32G32R32F;
}

// Channels stored as they come: the rest of the four read as one, as the swizzles have them.
std::uint32_t StoredChannels(std::uint32_t format) {
    // Meaningful for half and float formats only; both callers check that first, so the default
    // stands for the four-channel ones.
    switch (format) {
        case Format::R16F:
        case Format::R32F:
            return 1;
        case Format::G16R16F:
        case Format::G32R32F:
            return 2;
        default:
            return 4;
    }
}

// The GL's conversion of an n-bit normalised channel to eight bits: round(v * 255 / max).
std::uint8_t Widen(std::uint32_t value, std::uint32_t max) {
    // Doubling both sides keeps the half needed for rounding in integers: for v = 16, max = 31,
    // (8160 + 31) / 62 = 132.
    return static_cast<std::uint8_t>((value * 255 * 2 + max) / (max * 2));
}

// Reads one pixel and writes R, G, B, A bytes. The two buffers must not overlap, since out[0] is
// written before in[0] is read.
void ToRgba8(std::uint32_t format, const std::uint8_t* in, std::uint8_t* out) {
    switch (format) {
        case Format::A8R8G8B8:
            out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
            return;
        case Format::X8R8G8B8:
        case Format::R8G8B8:
            out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = 255;
            return;
        case Format::X8B8G8R8:
            out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
            return;
        case Format::R5G6B5: {
            // The low byte comes first; red then sits in bits 11 to 15, green in 5 to 10 and blue
            // in 0 to 4.
            const std::uint32_t v = static_cast<std::uint32_t>(in[0] | (in[1] << 8));
            out[0] = Widen(v >> 11, 31), out[1] = Widen((v >> 5) & 63, 63);
            out[2] = Widen(v & 31, 31), out[3] = 255;
            return;
        }
        case Format::A8:
            out[0] = out[1] = out[2] = 0, out[3] = in[0];
            return;
        case Format::L8:
            out[0] = out[1] = out[2] = in[0], out[3] = 255;
            return;
        case Format::A8L8:
            out[0] = out[1] = out[2] = in[0], out[3] = in[1];
            return;
        default:
            // Reads four bytes whatever the format, so a format with smaller pixels needs a case
            // of its own above.
            std::memcpy(out, in, 4);
            return;
    }
}

void FromRgba8(std::uint32_t format, const std::uint8_t* in, std::uint8_t* out) {
    switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
            // The fourth byte comes from the stored alpha. An X8R8G8B8 pixel that went through
            // ToRgba8 therefore returns with 255 there, not its original filler.
            out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
            return;
        case Format::R8G8B8:
            out[0] = in[2], out[1] = in[1], out[2] = in[0];
            return;
        case Format::R5G6B5: {
            // Adding 127 rounds to nearest and undoes Widen exactly: 16 was widened to 132, and
            // (132 * 31 + 127) / 255 gives 16 again.
            const std::uint32_t v = ((in[0] * 31u + 127) / 255) << 11 |
                                    ((in[1] * 63u + 127) / 255) << 5 | ((in[2] * 31u + 127) / 255);
            out[0] = static_cast<std::uint8_t>(v), out[1] = static_cast<std::uint8_t>(v >> 8);
            return;
        }
        case Format::A8:
            out[0] = in[3];
            return;
        case Format::L8:
            // Red alone is enough, as ToRgba8 wrote the same luminance to red, green and blue.
            out[0] = in[0];
            return;
        case Format::A8L8:
            out[0] = in[0], out[1] = in[3];
            return;
        default:
            std::memcpy(out, in, 4);
            return;
    }
}

// Nearest half of a float; what read-back of a half-float texture hands out.
std::uint16_t HalfOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    // Moves the exponent from the float's bias of 127 to the half's 15; 1.0 has 127 and becomes
    // 15.
    const std::int32_t exponent = static_cast<std::int32_t>((bits >> 23) & 0xFF) - 127 + 15;
    const std::uint32_t mantissa = bits & 0x7FFFFFu;
    // Infinity stays infinity. A NaN keeps its sign and gets one fixed mantissa bit, because a
    // zero mantissa would turn it into infinity.
    if (((bits >> 23) & 0xFF) == 0xFF) {
        return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa != 0 ? 0x200u : 0u));
    }
    // Exponent 31 is reserved for infinity and NaN, so finite values of 65536 and up become
    // infinity.
    if (exponent >= 31) {
        return static_cast<std::uint16_t>(sign | 0x7C00u);
    }
    if (exponent <= 0) {
        // Below 2^-25, half the smallest subnormal, the value rounds to a signed zero.
        if (exponent < -10) {
            return static_cast<std::uint16_t>(sign);
        }
        // Subnormal halves have no implicit leading one, so it is made explicit and shifted down
        // with rounding. For 2^-24 the exponent is -9 and the shift 23: (0x800000 + 0x400000) >>
        // 23 = 1, the smallest half.
        const std::uint32_t full = mantissa | 0x800000u;
        const std::uint32_t shift = static_cast<std::uint32_t>(14 - exponent);
        return static_cast<std::uint16_t>(sign | ((full + (1u << (shift - 1))) >> shift));
    }
    const std::uint32_t half = (static_cast<std::uint32_t>(exponent) << 10) | (mantissa >> 13);
    // Rounding up may carry into the exponent, which is the right result.
    return static_cast<std::uint16_t>(sign | (half + ((mantissa >> 12) & 1u)));
}

} // namespace

StorageFormat StorageOf(const FormatInfo& format, bool webGl2) {
    StorageFormat storage{format.internalFormat,
                          format.uploadFormat,
                          format.uploadType,
                          format.bytesPerPixel,
                          false,
                          GL_UNSIGNED_BYTE,
                          4};
    // These keep the table's layout; A8B8G8R8 already has its bytes in R, G, B, A order.
    if (!webGl2 || format.depth || format.format == Format::A8B8G8R8) {
        return storage;
    }
    storage.converted = true;
    if (IsHalf(format.format)) {
        storage.internalFormat = GL_RGBA16F;
        storage.uploadFormat = GL_RGBA;
        storage.uploadType = GL_HALF_FLOAT;
        storage.bytesPerPixel = 8;
    } else if (IsFloat(format.format)) {
        storage.internalFormat = GL_RGBA32F;
        storage.uploadFormat = GL_RGBA;
        storage.uploadType = GL_FLOAT;
        storage.bytesPerPixel = 16;
    } else {
        storage.internalFormat = GL_RGBA8;
        storage.uploadFormat = GL_RGBA;
        storage.uploadType = GL_UNSIGNED_BYTE;
        storage.bytesPerPixel = 4;
        return storage;
    }
    // Both float kinds are read back as four 32-bit floats, even where the upload uses halves.
    // FromStorage relies on this 16-byte stride.
    storage.readType = GL_FLOAT;
    storage.readBytesPerPixel = 16;
    return storage;
}

// False under WebGL 2 for formats whose stored pixel has channels filled in or repeated: L8
// becomes L, L, L, 255, and R16F gains three ones.
bool KeepsChannels(const FormatInfo& format, bool webGl2) {
    const std::uint32_t f = format.format;
    return !webGl2 || format.depth || f == Format::A8R8G8B8 || f == Format::A8B8G8R8 ||
           f == Format::A16B16G16R16F || f == Format::A32B32G32R32F;
}

// Expects no padding between rows. The output needs 4, 8 or 16 bytes per pixel, matching
// StorageOf's bytesPerPixel for converted formats.
void ToStorage(const FormatInfo& format, const std::uint8_t* in, std::size_t count,
               std::uint8_t* out) {
    if (IsHalf(format.format) || IsFloat(format.format)) {
        const std::uint32_t channels = StoredChannels(format.format);
        const std::size_t size = IsHalf(format.format) ? 2 : 4;
        const float one = 1.0f;
        for (std::size_t i = 0; i < count; ++i) {
            for (std::uint32_t c = 0; c < 4; ++c) {
                std::uint8_t* to = out + (i * 4 + c) * size;
                if (c < channels) {
                    // The source advances by the format's own channel count, the target by four:
                    // pixel 1 of G16R16F is read at byte 4 and written at byte 8.
                    std::memcpy(to, in + (i * channels + c) * size, size);
                } else if (size == 2) {
                    std::memcpy(to, &HalfOne, 2);
                } else {
                    std::memcpy(to, &one, 4);
                }
            }
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        ToRgba8(format.format, in + i * format.bytesPerPixel, out + i * 4);
    }
}

// The input is in the read-back layout, not the upload one: 16 bytes per pixel for half and float
// formats, 4 for the rest. Channels that ToStorage filled with one are dropped.
void FromStorage(const FormatInfo& format, const std::uint8_t* in, std::size_t count,
                 std::uint8_t* out) {
    if (IsHalf(format.format) || IsFloat(format.format)) {
        const std::uint32_t channels = StoredChannels(format.format);
        for (std::size_t i = 0; i < count; ++i) {
            for (std::uint32_t c = 0; c < channels; ++c) {
                float value = 0.0f;
                std::memcpy(&value, in + (i * 4 + c) * 4, 4);
                if (IsHalf(format.format)) {
                    const std::uint16_t half = HalfOf(value);
                    std::memcpy(out + (i * channels + c) * 2, &half, 2);
                } else {
                    std::memcpy(out + (i * channels + c) * 4, &value, 4);
                }
            }
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        FromRgba8(format.format, in + i * 4, out + i * format.bytesPerPixel);
    }
}

} // namespace Platform

/*
 * Turns a TGA or PNG file held in memory into raw pixels, with stb_image doing the decoding.
 * DecodeImage picks the format by the PNG signature, has CheckPng or CheckTga walk the file, and
 * hands the bytes to stb only when that walk succeeds. CheckPng may also supply a rewritten copy
 * of the file, which then replaces the caller's bytes for the decode. A refusal leaves a reason
 * string and an empty image.
 */
#include "Platform/GL/StbImage.h"

#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wtype-limits"
#pragma GCC diagnostic ignored "-Wmisleading-indentation"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
// The same bound as MaxDimension below, given to stb as well. Change both together, or the lower
// one decides.
#define STBI_MAX_DIMENSIONS 16384
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace Platform {

namespace {

constexpr std::uint32_t MaxDimension = 16384;
// The most a decoded image may take (8192 x 8192 RGBA): the production's pictures are far
// smaller, and a file that asks for more is not one of them.
constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{256} << 20;
// Chunk types are four ASCII letters read as one big-endian word: 0x49, 0x48, 0x44, 0x52 spell
// IHDR.
constexpr std::uint32_t kChunkIhdr = 0x49484452u;
constexpr std::uint32_t kChunkIdat = 0x49444154u;
constexpr std::uint32_t kChunkIend = 0x49454E44u;

// TGA numbers are little-endian: the bytes 00 02 give 512.
std::uint32_t Read16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}
// The first byte is widened before the shift, because a value of 0x80 or more moved up 24 bits
// would not fit a signed int.
std::uint32_t Read32Big(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// A TGA decoder pads a short file with zeros; the file is walked here to be sure it is whole.
bool CheckTga(const std::uint8_t* data, std::size_t size, std::string& reason) {
    // The fixed header is 18 bytes long; the field reads below rely on this check.
    if (size < 18) {
        reason = "truncated TGA header";
        return false;
    }
    const std::uint32_t idLength = data[0];
    const std::uint32_t colorMapType = data[1];
    const std::uint32_t imageType = data[2];
    const std::uint32_t colorMapLength = Read16(data + 5);
    const std::uint32_t colorMapDepth = data[7];
    const std::uint32_t width = Read16(data + 12);
    const std::uint32_t height = Read16(data + 14);
    const std::uint32_t bits = data[16];
    // Types 9 to 11 are the run-length coded forms of 1 to 3, so type 10 becomes base type 2, true
    // colour.
    const bool rle = imageType >= 9 && imageType <= 11;
    const std::uint32_t baseType = rle ? imageType - 8 : imageType;
    if (baseType < 1 || baseType > 3 || colorMapType > 1 || (baseType == 1 && colorMapType != 1)) {
        reason = "unsupported TGA image type";
        return false;
    }
    if (width == 0 || height == 0 || width > MaxDimension || height > MaxDimension) {
        reason = "bad TGA size";
        return false;
    }
    // A run-length coded file can ask for far more than it holds.
    if (static_cast<std::uint64_t>(width) * height * 4 > kMaxDecodedBytes) {
        reason = "TGA too large to decode";
        return false;
    }
    if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) {
        reason = "bad TGA pixel depth";
        return false;
    }
    // The pixels follow the header, the id text and the colour map. With a 10-byte id and 256 map
    // entries of 24 bits they start at 18 + 10 + 768 = 796.
    std::size_t offset = 18 + idLength;
    if (colorMapType == 1) {
        offset += static_cast<std::size_t>(colorMapLength) * ((colorMapDepth + 7) / 8);
    }
    // Rounds up to whole bytes, so 15-bit pixels take 2.
    const std::size_t pixelBytes = (bits + 7) / 8;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    if (!rle) {
        // The offset is compared first because the unsigned subtraction would wrap if it were past
        // the end. Extra bytes after the pixels are accepted.
        if (offset > size || (size - offset) / pixelBytes < pixels) {
            reason = "truncated TGA pixel data";
            return false;
        }
        return true;
    }
    std::size_t done = 0;
    while (done < pixels) {
        if (offset >= size) {
            reason = "truncated TGA pixel data";
            return false;
        }
        const std::uint8_t header = data[offset++];
        // The low seven bits hold the count less one, the top bit marks a run. For 3-byte pixels
        // 0x83 means 4 pixels from 3 stored bytes, while 0x03 means 4 pixels from 12.
        const std::size_t count = (header & 0x7F) + 1u;
        const std::size_t bytes = (header & 0x80) ? pixelBytes : count * pixelBytes;
        if (size - offset < bytes) {
            reason = "truncated TGA pixel data";
            return false;
        }
        offset += bytes;
        // The last packet may carry the count past the image's end; only a shortage is refused.
        done += count;
    }
    return true;
}

// Every chunk is walked: a length beyond the file would have the decoder ask for it (a few
// hundred bytes can ask for gigabytes), and an empty data chunk first is copied from nowhere.
// Empty data chunks hold nothing, so they are dropped into `cleaned` when there are any.
bool CheckPng(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& cleaned,
              std::string& reason) {
    // Signature, then the IHDR chunk with the size.
    if (size < 33 || Read32Big(data + 8) != 13 || Read32Big(data + 12) != kChunkIhdr) {
        reason = "truncated or corrupt PNG header";
        return false;
    }
    const std::uint32_t width = Read32Big(data + 16);
    const std::uint32_t height = Read32Big(data + 20);
    if (width == 0 || height == 0 || width > MaxDimension || height > MaxDimension) {
        reason = "bad PNG size";
        return false;
    }
    // Counts four bytes a pixel whatever the file's channels. 16384 x 4096 comes to exactly 256
    // MiB and passes; one more row is refused.
    if (static_cast<std::uint64_t>(width) * height * 4 > kMaxDecodedBytes) {
        reason = "PNG too large to decode";
        return false;
    }
    bool emptyData = false;
    bool anyData = false;
    // Starts right after the signature, so IHDR is walked like the other chunks.
    std::size_t offset = 8;
    for (;;) {
        // A chunk has 12 bytes besides its data: length, type and checksum. The offset never
        // passes the size, so the subtraction cannot wrap.
        if (size - offset < 12) {
            reason = "truncated PNG chunk";
            return false;
        }
        const std::uint32_t length = Read32Big(data + offset);
        const std::uint32_t type = Read32Big(data + offset + 4);
        if (length > 0x7FFFFFFFu || length > size - offset - 12) {
            reason = "PNG chunk longer than the file";
            return false;
        }
        if (type == kChunkIdat) {
            emptyData = emptyData || length == 0;
            anyData = anyData || length > 0;
        }
        offset += 12 + static_cast<std::size_t>(length);
        // Only IEND ends the walk; a file without it runs into one of the refusals above.
        if (type == kChunkIend) {
            break;
        }
    }
    if (!anyData) {
        reason = "PNG without image data";
        return false;
    }
    // Left empty when there is nothing to drop, which tells DecodeImage to use the original bytes.
    cleaned.clear();
    if (emptyData) {
        cleaned.assign(data, data + 8);
        // The offset now stands just past IEND, so trailing bytes are not copied. The lengths were
        // checked in the first walk, and each kept chunk takes its own checksum along.
        for (std::size_t at = 8; at < offset;) {
            const std::size_t chunk = 12 + static_cast<std::size_t>(Read32Big(data + at));
            if (Read32Big(data + at + 4) != kChunkIdat || chunk > 12) {
                cleaned.insert(cleaned.end(), data + at, data + at + chunk);
            }
            at += chunk;
        }
    }
    return true;
}

// Files without this signature are taken for TGA, which has no mark at its start.
bool IsPng(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= 8 && std::memcmp(data, Signature, 8) == 0;
}

} // namespace

bool DecodeImage(const std::uint8_t* data, std::size_t size, DecodedImage& image,
                 std::string& reason) {
    // Cleared first, so a failed call never leaves an earlier picture behind.
    image = DecodedImage{};
    if (data == nullptr || size == 0) {
        reason = "empty file";
        return false;
    }
    const bool png = IsPng(data, size);
    std::vector<std::uint8_t> cleaned;
    if (png ? !CheckPng(data, size, cleaned, reason) : !CheckTga(data, size, reason)) {
        return false;
    }
    if (!cleaned.empty()) {
        data = cleaned.data();
        size = cleaned.size();
    }
    // stb takes the length as an int, so a larger size would be cut by the cast.
    if (size > static_cast<std::size_t>(INT32_MAX)) {
        reason = "file too large";
        return false;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 0 asks for the file's own number of channels; stb delivers 8 bits for each.
    stbi_uc* pixels =
        stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 0);
    if (pixels == nullptr) {
        reason = stbi_failure_reason() ? stbi_failure_reason() : "undecodable image";
        return false;
    }
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.channels = static_cast<std::uint32_t>(channels);
    image.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height * channels);
    stbi_image_free(pixels);
    return true;
}

} // namespace Platform

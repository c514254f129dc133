// Textures from image files: TGA and PNG load with their full mip chains; a missing, truncated
// or corrupt file is a load failure that leaves no texture.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DeviceFixture.h"

namespace kvt::test {
namespace {

using namespace Platform;

std::string TempPath(const char* name) {
    return std::string(KVT_BINARY_DIR) + "/tests/" + name;
}

// Truncation matters because the bad-image cases reuse one path: a short case must not keep the
// tail of a longer one. The stream closes on return, so the bytes are written out before a loader
// opens the file.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // The streambuf iterator hands over raw bytes without skipping whitespace. A file that does
    // not open gives an empty vector.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// An uncompressed 32-bit TGA, 4 x 2, stored top row first: red, green, blue, white / black x 4.
std::vector<std::uint8_t> SmallTga() {
    // The header is 18 bytes. Bytes 12 to 15 hold width and height, low byte first, and the
    // oversized cases further down overwrite them.
    std::vector<std::uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0, 32, 0x28};
    // Pixels are stored blue first, so red is 0, 0, 255, 255 and must come back as 0xFFFF0000. The
    // last pixel has alpha 128, which shows up a loader that drops or forces alpha.
    const std::uint8_t bgra[8][4] = {{0, 0, 255, 255},     {0, 255, 0, 255}, {255, 0, 0, 255},
                                     {255, 255, 255, 255}, {0, 0, 0, 255},   {0, 0, 0, 255},
                                     {0, 0, 0, 255},       {0, 0, 0, 128}};
    bytes.reserve(bytes.size() + sizeof(bgra));
    for (const auto& p : bgra) {
        bytes.insert(bytes.end(), p, p + 4);
    }
    return bytes;
}

// The same picture as an RLE TGA: a raw packet of four, then a run of three and one raw pixel.
std::vector<std::uint8_t> SmallRleTga() {
    std::vector<std::uint8_t> bytes = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0, 32, 0x28};
    // A packet's top bit marks a run and its low seven bits hold the count less one: 0x03 is four
    // raw pixels, 0x82 repeats one pixel three times and 0x00 is one raw pixel, 4 + 3 + 1 = 8 in
    // all. The run crosses no row end, as the first packet fills row 0 exactly.
    const std::uint8_t raw[] = {0x03, 0,   0,   255,  255, 0, 255, 0,   255,  255, 0, 0, 255, 255,
                                255,  255, 255, 0x82, 0,   0, 0,   255, 0x00, 0,   0, 0, 128};
    // Room first: GCC 12 at -O3 misreads the growing insert as an out-of-bounds copy.
    bytes.reserve(bytes.size() + sizeof(raw));
    bytes.insert(bytes.end(), raw, raw + sizeof(raw));
    return bytes;
}

// Shared by the TGA, RLE and PNG loads, which all describe the same eight pixels. An ASSERT here
// leaves only this helper, and the calling test goes on.
void ExpectSmallPicture(Device& device, const std::shared_ptr<Texture>& texture) {
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetWidth(), 4u);
    EXPECT_EQ(texture->GetHeight(), 2u);
    EXPECT_EQ(texture->GetLevelCount(), 3u); // 4 x 2, 2 x 1, 1 x 1
    (void)device;
    LockedRect locked{};
    ASSERT_EQ(texture->LockRect(0, locked, nullptr, LockFlag::ReadOnly), S_OK);
    const auto* row0 = static_cast<const std::uint32_t*>(locked.bits);
    // The second row is found through the pitch in bytes, since a locked row may be longer than
    // its four pixels.
    const auto* row1 = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(locked.bits) + locked.pitch);
    EXPECT_EQ(row0[0], 0xFFFF0000u);
    EXPECT_EQ(row0[1], 0xFF00FF00u);
    EXPECT_EQ(row0[2], 0xFF0000FFu);
    EXPECT_EQ(row0[3], 0xFFFFFFFFu);
    EXPECT_EQ(row1[0], 0xFF000000u);
    EXPECT_EQ(row1[3], 0x80000000u);
    EXPECT_EQ(texture->UnlockRect(0), S_OK);
}

TEST_F(DeviceTest, LoadsTgaAndPngWithFullMipChains) {
    const std::string tga = TempPath("kvt_small.tga");
    WriteFile(tga, SmallTga());
    std::shared_ptr<Texture> texture;
    ImageInfo info{};
    ASSERT_EQ(device.CreateTextureFromFile(tga, texture, &info), S_OK);
    EXPECT_EQ(info.width, 4u);
    EXPECT_EQ(info.height, 2u);
    EXPECT_EQ(info.mipLevels, 3u);
    EXPECT_EQ(info.format, Format::A8R8G8B8);
    EXPECT_EQ(texture->GetPool(), Pool::Managed);
    ExpectSmallPicture(device, texture);

    const std::string rle = TempPath("kvt_small_rle.tga");
    WriteFile(rle, SmallRleTga());
    // The image info is optional, so null is passed here.
    ASSERT_EQ(device.CreateTextureFromFile(rle, texture, nullptr), S_OK);
    ExpectSmallPicture(device, texture);

    // A PNG written from a picture read back from the device, loaded through a path written
    // with backslashes.
    Image picture(4, 2);
    // Image keeps red first, unlike the TGA bytes above, yet both must load to the same A8R8G8B8
    // values.
    const std::uint8_t rgba[8][4] = {{255, 0, 0, 255},     {0, 255, 0, 255}, {0, 0, 255, 255},
                                     {255, 255, 255, 255}, {0, 0, 0, 255},   {0, 0, 0, 255},
                                     {0, 0, 0, 255},       {0, 0, 0, 128}};
    for (int i = 0; i < 8; ++i) {
        std::copy(rgba[i], rgba[i] + 4, picture.GetPixels().begin() + i * 4);
    }
    const std::string png = TempPath("kvt_small.png");
    ASSERT_EQ(picture.WritePng(png), S_OK);
    std::string backslashed = png;
    const std::size_t slash = backslashed.rfind('/');
    // Only the last separator changes, the one before the file name. Where a backslash is an
    // ordinary file name character, the load succeeds only if the device converts it.
    backslashed[slash] = '\\';
    ASSERT_EQ(device.CreateTextureFromFile(backslashed, texture, &info), S_OK);
    EXPECT_EQ(info.format, Format::A8R8G8B8);
    ExpectSmallPicture(device, texture);
}

TEST_F(DeviceTest, TruncatedOrCorruptImagesFailWithoutTexture) {
    Image picture(16, 16);
    for (std::size_t i = 0; i < picture.GetPixels().size(); ++i) {
        // 37 is odd, so any 256 bytes in a row take all 256 values: byte 6 is 222 and byte 7 is
        // 259 - 256 = 3.
        picture.GetPixels()[i] = static_cast<std::uint8_t>(i * 37);
    }
    const std::string png = TempPath("kvt_noise.png");
    ASSERT_EQ(picture.WritePng(png), S_OK);
    // A file that cannot be written is a failure, and leaves nothing behind.
    const std::string unwritable = TempPath("kvt_no_such_folder/noise.png");
    EXPECT_EQ(picture.WritePng(unwritable), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(unwritable));
    EXPECT_EQ(Image().WritePng(TempPath("kvt_empty.png")), E_FAIL);
    const std::vector<std::uint8_t> pngBytes = ReadFile(png);
    // The cases below index up to byte 35 and subtract 20 from an unsigned size, which would wrap
    // on a very short file.
    ASSERT_GT(pngBytes.size(), 60u);
    const std::vector<std::uint8_t> tgaBytes = SmallTga();
    const std::vector<std::uint8_t> rleBytes = SmallRleTga();

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // Each cut lands at a chosen place. The last 12 bytes of a PNG are its end chunk, and 20 bytes
    // stop inside the header chunk, after the width. Dropping 3 bytes of the TGA leaves one byte
    // of its last pixel, and dropping 2 of the RLE file breaks its last raw packet.
    std::vector<Case> cases = {
        {"png cut in its data", {pngBytes.begin(), pngBytes.begin() + pngBytes.size() / 2}},
        {"png without its end", {pngBytes.begin(), pngBytes.end() - 12}},
        {"png header only", {pngBytes.begin(), pngBytes.begin() + 20}},
        {"tga cut in its pixels", {tgaBytes.begin(), tgaBytes.end() - 3}},
        {"tga header only", {tgaBytes.begin(), tgaBytes.begin() + 18}},
        {"rle tga cut in a packet", {rleBytes.begin(), rleBytes.end() - 2}},
        {"empty", {}},
        {"text", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}},
    };
    // A TGA claiming 65535 x 65535 pixels in a few bytes.
    std::vector<std::uint8_t> huge = tgaBytes;
    huge[12] = huge[13] = huge[14] = huge[15] = 0xFF;
    cases.push_back({"tga with an impossible size", huge});
    // A PNG whose data chunk is damaged.
    std::vector<std::uint8_t> damaged = pngBytes;
    // The PNG signature takes 8 bytes, the header chunk 25 and the next chunk's length and type 8,
    // so its data starts at 41 and the damage begins just inside. Stopping 20 bytes early spares
    // the end chunk. XOR with a nonzero value changes every byte it touches.
    for (std::size_t i = 45; i < damaged.size() - 20; ++i) {
        damaged[i] ^= 0x5A;
    }
    cases.push_back({"png with damaged data", damaged});
    // A chunk that claims more than the file holds: the decoder would ask for 2 GiB.
    std::vector<std::uint8_t> longChunk = pngBytes;
    // Byte 33 is the first after the signature and header chunk, the high byte of the next chunk's
    // length. PNG lengths are big-endian, so 0x7FFFFF.. is just under 2 GiB.
    longChunk[33] = 0x7F;
    longChunk[34] = longChunk[35] = 0xFF;
    cases.push_back({"png chunk longer than the file", longChunk});
    // Sizes whose pixels would take more than the decoder is allowed.
    std::vector<std::uint8_t> bigPng = pngBytes;
    // Width sits in bytes 16 to 19 and height in 20 to 23, high byte first, so 0x3000 is 12288. At
    // four bytes a pixel that is 576 MiB.
    bigPng[18] = bigPng[22] = 0x30; // 12288 x 12288
    bigPng[19] = bigPng[23] = 0x00;
    cases.push_back({"png too large to decode", bigPng});
    std::vector<std::uint8_t> bigTga = rleBytes;
    // Low byte first here, so 0x00, 0x40 reads as 0x4000. The pixels would need 1 GiB.
    bigTga[12] = bigTga[14] = 0x00;
    bigTga[13] = bigTga[15] = 0x40; // 16384 x 16384 in one packet
    cases.push_back({"rle tga too large to decode", bigTga});

    for (const Case& c : cases) {
        const std::string path = TempPath("kvt_bad_image");
        WriteFile(path, c.bytes);
        std::shared_ptr<Texture> texture;
        // The pointer starts out holding a real texture, so the check below proves that a failed
        // load clears it, not merely that it leaves it unset.
        device.CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, texture);
        const KResult result = device.CreateTextureFromFile(path, texture, nullptr);
        EXPECT_TRUE(Failed(result)) << c.name;
        EXPECT_FALSE(texture) << c.name;
        // From memory the exact code is required, while the file load may fail with any error. The
        // empty case passes a size of 0, where data() may be null.
        EXPECT_EQ(
            device.CreateTextureFromFileInMemory(c.bytes.data(), c.bytes.size(), texture, nullptr),
            DeviceResult::InvalidData)
            << c.name;
    }
    // An empty data chunk before the data holds nothing: the picture is the same.
    std::vector<std::uint8_t> emptyChunk = pngBytes;
    const std::uint8_t idat[] = {'I', 'D', 'A', 'T'};
    // The search finds the chunk's type, and its four length bytes come just before, so stepping
    // back 4 gives the start of the chunk.
    const auto at = std::search(emptyChunk.begin(), emptyChunk.end(), idat, idat + 4) - 4;
    // A whole chunk of 12 bytes: length 0, the type, no data, and the checksum, which covers the
    // type alone.
    const std::uint8_t empty[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    emptyChunk.insert(at, empty, empty + sizeof(empty));
    std::shared_ptr<Texture> plain, withEmpty;
    ASSERT_EQ(
        device.CreateTextureFromFileInMemory(pngBytes.data(), pngBytes.size(), plain, nullptr),
        S_OK);
    ASSERT_EQ(device.CreateTextureFromFileInMemory(emptyChunk.data(), emptyChunk.size(), withEmpty,
                                                   nullptr),
              S_OK);
    LockedRect a{}, b{};
    ASSERT_EQ(plain->LockRect(0, a, nullptr, LockFlag::ReadOnly), S_OK);
    ASSERT_EQ(withEmpty->LockRect(0, b, nullptr, LockFlag::ReadOnly), S_OK);
    // Both textures are 16 rows of the same size and format, so the first one's pitch serves for
    // the two.
    EXPECT_EQ(std::memcmp(a.bits, b.bits, static_cast<std::size_t>(a.pitch) * 16), 0);
    plain->UnlockRect(0);
    withEmpty->UnlockRect(0);

    std::shared_ptr<Texture> texture;
    // A file that cannot be opened is E_FAIL, apart from the InvalidData given for bytes that
    // cannot be decoded.
    EXPECT_EQ(device.CreateTextureFromFile(TempPath("kvt_missing_file.png"), texture, nullptr),
              E_FAIL);
    EXPECT_EQ(device.CreateTextureFromFile("", texture, nullptr), E_FAIL);
    EXPECT_FALSE(texture);
}

} // namespace
} // namespace kvt::test

namespace kvt::test {
namespace {

using namespace Platform;

// A plain TEST without the fixture, so it does not create the shared device: the check must answer
// from its arguments alone.
TEST(DeviceFormatTest, FormatChecksBeforeAnyDevice) {
    struct Case {
        std::uint32_t usage, format;
        KResult expected;
    };
    // Colour and depth formats are each tried with the other's usage, so a known format is refused
    // when the usage does not suit it. The last case is an unknown format with no usage.
    for (const Case c : {Case{Usage::QueryPostPixelShaderBlending, Format::A8R8G8B8, S_OK},
                         Case{Usage::RenderTarget, Format::A8R8G8B8, S_OK},
                         Case{Usage::RenderTarget, Format::A16B16G16R16F, S_OK},
                         Case{Usage::DepthStencil, Format::D24X8, S_OK},
                         Case{Usage::RenderTarget, Format::D24X8, DeviceResult::NotAvailable},
                         Case{Usage::DepthStencil, Format::A8R8G8B8, DeviceResult::NotAvailable},
                         Case{0, 12345u, DeviceResult::NotAvailable}}) {
        EXPECT_EQ(CheckDeviceFormat(DeviceType::Hardware, Format::X8R8G8B8, c.usage, c.format),
                  c.expected)
            << c.usage << " " << c.format;
    }
    EXPECT_EQ(CheckDeviceFormat(9, Format::X8R8G8B8, 0, Format::A8R8G8B8),
              DeviceResult::NotAvailable);
}

} // namespace
} // namespace kvt::test

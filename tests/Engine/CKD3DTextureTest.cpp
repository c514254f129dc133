/*
 * Tests loading an image file into a texture, drawing it, reporting a failed load and holding a
 * texture that belongs to someone else. A pattern computed per pixel is written to a PNG, loaded,
 * drawn through the vertex and index buffers with a recorded state block, and compared with the
 * same function's values in the back buffer. The failure case routes the process log to a file and
 * reads its lines back.
 */
#include "Engine/CKD3DTexture.h"

#include "Engine/CKIndexBuffer.h"
#include "Engine/CKRenderStateBlock.h"
#include "Engine/CKVertexBuffer.h"
#include "Generic/CKLogFile.h"
#include "Generic/FilePath.h"
#include "Generic/Utf8.h"
#include "Platform/GL/Texture.h"
#include "TestDevice.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace EngineTest;

// 8 x 8 blocks of distinct colours, so that a flipped, shifted or half-texel-offset texture
// cannot pass.
std::uint32_t Pattern(std::uint32_t x, std::uint32_t y) {
    // Block (1, 0) gives red 1 * 32 + 16 = 0x30, green 0x10 and blue 0xFF, so 0xFF3010FF. With
    // block indexes up to 7 the largest channel value is 240, which still fits its byte.
    const std::uint32_t bx = x / 8, by = y / 8;
    const std::uint32_t blue = ((bx + by) & 1) ? 0xFF : 0x20;
    return 0xFF000000u | ((bx * 32 + 16) << 16) | ((by * 32 + 16) << 8) | blue;
}

// Image files live in images/ beside the executable; each test removes what it wrote.
class ImageFile {
public:
    // Creates just the folder; the file itself appears when WritePattern runs.
    explicit ImageFile(const std::string& name) : m_path(ExecutableDirectory() + "images/" + name) {
        std::filesystem::create_directories(ExecutableDirectory() + "images");
    }
    // Removing a file that was never written is no error: remove then returns false.
    ~ImageFile() { std::filesystem::remove(m_path); }
    void WritePattern() {
        Platform::Image image(kSize, kSize);
        std::vector<std::uint8_t>& pixels = image.GetPixels();
        for (std::uint32_t y = 0; y < kSize; ++y) {
            for (std::uint32_t x = 0; x < kSize; ++x) {
                const std::uint32_t c = Pattern(x, y);
                // The image keeps its bytes as red, green, blue, alpha, while Pattern packs alpha
                // in the top byte, so the channels are taken apart one by one. 0xFF3010FF becomes
                // 30 10 FF FF.
                std::uint8_t* p = &pixels[(y * kSize + x) * 4];
                p[0] = (c >> 16) & 0xFF;
                p[1] = (c >> 8) & 0xFF;
                p[2] = c & 0xFF;
                p[3] = c >> 24;
            }
        }
        ASSERT_EQ(image.WritePng(m_path), S_OK);
    }
    // Needs a written file. Keeping the first half leaves the start of the PNG intact, so the load
    // has to fail on the missing rest and not on an unknown format.
    void Truncate() {
        std::filesystem::resize_file(m_path, std::filesystem::file_size(m_path) / 2);
    }

private:
    std::string m_path;
};

// The log's lines without their time stamps ("HH:MM:SS ").
std::vector<std::string> LogLinesWithoutTime(const std::string& path) {
    // Binary mode keeps the 16-bit units and the CR LF pairs as they are on disk. A file that
    // cannot be opened yields no lines.
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    std::u16string text;
    // Skips the two bytes of the byte order mark, then joins low byte and high byte: 41 00 becomes
    // 'A'. The casts to unsigned stop a byte above 0x7F from spreading its sign bit into the upper
    // half.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                      (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    }
    std::vector<std::string> lines;
    const std::string utf8 = Utf16ToUtf8(text);
    std::size_t start = 0;
    // Text after the last line end is not returned, so an unterminated line does not count.
    for (std::size_t end; (end = utf8.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = utf8.substr(start, end - start);
        // The time stamp takes nine characters with its space; a shorter line is kept whole.
        lines.push_back(line.size() >= 9 ? line.substr(9) : line);
    }
    return lines;
}

TEST(CKD3DTexture, DrawsAnImageFromTheImagesFolderThroughTheBuffers) {
    ASSERT_TEST_DEVICE();
    auto window = MakeWindow();
    ImageFile file("kvt_engine_test_pattern.png");
    file.WritePattern();
    CKD3DTexture texture;
    // The path uses a backslash although the file was written with a forward slash, so the loader
    // has to accept it on every platform.
    ASSERT_EQ(texture.LoadTextureFromFile(window.get(), u"images\\kvt_engine_test_pattern.png"),
              S_OK);
    ASSERT_NE(texture.m_texture, nullptr);
    EXPECT_EQ(texture.m_texture->GetWidth(), kSize);
    EXPECT_EQ(texture.m_texture->GetLevelCount(), 7u); // the full chain down to 1 x 1
    EXPECT_FALSE(texture.m_borrowed);

    // Texel centres on pixel centres: the quad runs from -0.5 to size - 0.5 with uv 0 to 1.
    CKVertexBuffer<sPreTransformedTexturedVertex> vertices(window->m_device);
    CKIndexBuffer<std::uint16_t> indices(window->m_device, false, 0);
    vertices.AddSegment("Main", Platform::PrimitiveType::TriangleList);
    indices.AddSegment("Main", Platform::PrimitiveType::TriangleList);
    const float e = kSize - 0.5f;
    const sPreTransformedTexturedVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0},
                                                   {e, -0.5f, 0.5f, 1, 1, 0},
                                                   {-0.5f, e, 0.5f, 1, 0, 1},
                                                   {e, e, 0.5f, 1, 1, 1}};
    // Both triangles run clockwise on screen and share the edge between corners 1 and 2, so
    // culling treats them alike.
    const std::uint16_t triangles[6] = {0, 1, 2, 2, 1, 3};
    vertices.SetSegmentData("Main", quad, 4, 2);
    indices.SetSegmentData("Main", triangles, 6, 2);

    CKRenderStateBlock block;
    // A new block starts in wireframe, which would draw just the outlines. The stage then passes
    // the texel through unchanged, so the back buffer can be compared with the pattern directly.
    block.m_fillMode = Platform::Fill::Solid;
    block.AddStage(Platform::TextureOp::SelectArg1, Platform::TextureArg::Texture, 0,
                   Platform::TextureOp::SelectArg1, Platform::TextureArg::Texture, 0, &texture, 0);
    block.CompleteStages();
    ASSERT_EQ(block.Record(window.get(), false), S_OK);

    Platform::Device& d = *window->m_device;
    ASSERT_EQ(d.Clear(0, nullptr, Platform::ClearFlag::Target | Platform::ClearFlag::ZBuffer,
                      0xFF000000u, 1.0f, 0),
              S_OK);
    ASSERT_EQ(d.BeginScene(), S_OK);
    ASSERT_EQ(block.Apply(window.get()), S_OK);
    ASSERT_EQ(indices.Draw(0, &vertices, 0, -1), S_OK);
    ASSERT_EQ(d.EndScene(), S_OK);
    EXPECT_FALSE(vertices.m_changed);
    EXPECT_FALSE(indices.m_changed);

    // Texel centres sampled exactly give each block's colour up to the rasteriser's sub-texel
    // precision (a few levels across an edge of a block); half a texel off would mix two blocks.
    const Platform::Image image = ReadBackBuffer(d);
    int worstInside = 0, worstOnEdges = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const int distance = ColorDistance(image.GetPixel(x, y), Pattern(x, y));
            // The outer ring of each block gets its own maximum, because the tolerance allowed
            // there would hide an error inside a block.
            const bool edge = x % 8 == 0 || x % 8 == 7 || y % 8 == 0 || y % 8 == 7;
            (edge ? worstOnEdges : worstInside) =
                std::max(edge ? worstOnEdges : worstInside, distance);
        }
    }
    EXPECT_EQ(worstInside, 0);
    EXPECT_LE(worstOnEdges, 6);
}

TEST(CKD3DTexture, AFileThatCannotBeLoadedIsLoggedAndLeavesNoTexture) {
    ASSERT_TEST_DEVICE();
    auto window = MakeWindow();
    ImageFile good("kvt_engine_test_good.png");
    good.WritePattern();
    ImageFile truncated("kvt_engine_test_truncated.png");
    truncated.WritePattern();
    truncated.Truncate();

    // The log name is relative for the logger, while the test reads the file by its full path
    // beside the executable.
    const char16_t* logName = u"kvt_engine_texture_test.log";
    const std::string logPath = ExecutableDirectory() + "kvt_engine_texture_test.log";
    struct Case {
        const char16_t* file;
        const char* logged;
    };
    const Case cases[] = {
        {u"images\\kvt_engine_test_truncated.png", "images\\kvt_engine_test_truncated.png"},
        {u"images\\kvt_engine_test_missing.png", "images\\kvt_engine_test_missing.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        CKD3DTexture texture;
        // A good texture is loaded first so that the failing load has something to release.
        ASSERT_EQ(texture.LoadTextureFromFile(window.get(), u"images/kvt_engine_test_good.png"),
                  S_OK);
        // A weak pointer watches the texture without keeping it alive; a shared one would stop it
        // from ever expiring.
        std::weak_ptr<Platform::Texture> first = texture.m_texture;

        CKLogFile log(logName);
        ASSERT_EQ(log.Open(), S_OK);
        // The log is installed for the failing call alone and taken out before it is closed, so
        // the process never keeps a pointer to this local object. Closing it comes before reading
        // the file.
        CKLogFile::SetProcessLog(&log);
        const KResult result = texture.LoadTextureFromFile(window.get(), c.file);
        CKLogFile::SetProcessLog(nullptr);
        log.Close();

        EXPECT_LT(result, 0);
        EXPECT_EQ(texture.m_texture, nullptr);
        EXPECT_TRUE(first.expired()) << "the first texture was not released";
        const std::vector<std::string> lines = LogLinesWithoutTime(logPath);
        // Both cases use the same file name, so a count of four in the second also shows that Open
        // starts the file afresh. The assertion guards the indexing below.
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[1], std::string("Couldn't load image file: ") + c.logged);
        EXPECT_EQ(
            lines[2],
            " -- (Func CKD3DTexture::LoadTextureFromFile on Line 52 in .\\Engine\\CKD3DTexture)");
    }
    std::filesystem::remove(logPath);
}

TEST(CKD3DTexture, ABorrowedHolderLeavesItsTextureAlive) {
    ASSERT_TEST_DEVICE();
    std::shared_ptr<Platform::Texture> owned;
    ASSERT_EQ(TestDevice()->CreateTexture(4, 4, 1, 0, Platform::Format::A8R8G8B8,
                                          Platform::Pool::Managed, owned),
              S_OK);
    // Allocated on the heap so that the destructor runs at a known point, before the checks.
    auto* holder = new CKD3DTexture;
    holder->m_texture = owned;
    holder->m_borrowed = true;
    delete holder;
    // The count shows that the holder gave up its reference; IsValid shows that its destructor did
    // not release the device texture underneath, which the count alone could not tell.
    EXPECT_EQ(owned.use_count(), 1);
    EXPECT_TRUE(owned->IsValid());
}

} // namespace

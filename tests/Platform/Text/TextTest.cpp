/*
 * Draws text, lines and extruded glyphs on the shared headless device, reads the back buffer into
 * an Image and judges the result by its pixels. DrawText holds the whole path for fonts: bind and
 * clear the back buffer, begin the scene, draw, end the scene, read back. Ink then reduces the
 * image to the box around its drawn pixels. The line test and the mesh drawing test take the same
 * steps by hand, while the other mesh test works on the vertex and index arrays alone. Because the
 * device is shared, a drawing test has to bind and clear the target first.
 */
#include "Platform/GL/Surface.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/Line.h"
#include "Platform/Text/Sprite.h"
#include "Platform/Text/TextMesh.h"
#include "tests/Platform/Effects/HeadlessDeviceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

using namespace Platform;

namespace {

FontDesc Arial(std::int32_t height, std::uint32_t weight = 800) {
    FontDesc desc{};
    desc.height = height;
    desc.weight = weight;
    desc.mipLevels = 1;
    desc.charSet = 1;
    desc.quality = 4;
    // The size includes the terminator: 6 code units of 2 bytes, 12 in all.
    std::memcpy(desc.faceName, u"Arial", sizeof(u"Arial"));
    return desc;
}

// The edges are inclusive pixel positions, whereas the right and bottom of a Rect lie one past the
// last pixel. The starting values are the wrong way round, so the first pixel found replaces all
// four; until then right stays at -1, which is what Empty tests.
struct Box {
    std::int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};

// The bounding box of the pixels that are not the clear colour.
Box Ink(const Image& image) {
    Box box;
    for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
        for (std::uint32_t x = 0; x < image.GetWidth(); ++x) {
            // Drops the alpha byte. Pure blue counts as background like black, because the mesh
            // test covers the screen with a blue sheet and looks for the orange in front of it.
            // Text drawn in pure blue would not be found.
            const std::uint32_t rgb = image.GetPixel(x, y) & 0xFFFFFF;
            if (rgb != 0 && rgb != 0x0000FF) {
                box.left = std::min<std::int32_t>(box.left, x);
                box.top = std::min<std::int32_t>(box.top, y);
                box.right = std::max<std::int32_t>(box.right, x);
                box.bottom = std::max<std::int32_t>(box.bottom, y);
            }
        }
    }
    return box;
}

Image DrawText(Font& font, Sprite* sprite, const char16_t* text, Rect rect, std::uint32_t format,
               std::uint32_t color = 0xFFFFFFFFu) {
    // rect is a copy, so the pointer given to the font cannot change the caller's rectangle. The
    // checks here are EXPECT because an ASSERT returns without a value, which does not compile in
    // a function that returns an Image.
    Device& device = kvt_test::SharedDevice();
    std::shared_ptr<Surface> backBuffer;
    device.GetBackBuffer(0, backBuffer);
    device.SetRenderTarget(0, backBuffer);
    device.Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0, 1.0f, 0);
    device.BeginScene();
    if (sprite) {
        sprite->Begin(SpriteFlag::AlphaBlend | SpriteFlag::SortTexture);
    }
    EXPECT_GT(font.DrawText(sprite, text, -1, &rect, format, color), 0);
    if (sprite) {
        sprite->End();
    }
    device.EndScene();
    Image image;
    EXPECT_EQ(device.ReadRenderTarget(backBuffer, image), S_OK);
    return image;
}

} // namespace

TEST(FontTest, ArialResolvesToABoldMetricTwinWithPixelHeights) {
    Device& device = kvt_test::SharedDevice();
    std::unique_ptr<Font> font;
    ASSERT_EQ(Font::Create(device, Arial(40), font), S_OK);
    // Weight 800 has to pick the bold file, and 400 below the regular one.
    EXPECT_NE(std::strstr(font->GetFileName(), "LiberationSans-Bold"), nullptr)
        << font->GetFileName();
    // A positive height is the cell: ascent plus descent, to the pixel.
    EXPECT_NEAR(font->GetLineHeight(), 40, 1);
    std::unique_ptr<Font> regular;
    ASSERT_EQ(Font::Create(device, Arial(14, 400), regular), S_OK);
    EXPECT_NE(std::strstr(regular->GetFileName(), "LiberationSans-Regular"), nullptr);
}

TEST(FontTest, TextStaysInsideItsRectangleUnlessNoClip) {
    Device& device = kvt_test::SharedDevice();
    std::unique_ptr<Font> font;
    ASSERT_EQ(Font::Create(device, Arial(30), font), S_OK);
    std::unique_ptr<Sprite> sprite;
    ASSERT_EQ(Sprite::Create(device, sprite), S_OK);
    const Rect rect{20, 30, 90, 50}; // narrower and lower than the text
    // Runs once without a sprite and once through one, so both ways of drawing have to clip alike.
    for (Sprite* through : {static_cast<Sprite*>(nullptr), sprite.get()}) {
        const Box clipped = Ink(DrawText(*font, through, u"MMMMMMMM", rect, TextFormat::Left));
        ASSERT_FALSE(clipped.Empty());
        EXPECT_GE(clipped.left, rect.left);
        EXPECT_GE(clipped.top, rect.top);
        // The rectangle ends before column 90 and row 50, so the last ink may lie in column 89 and
        // row 49.
        EXPECT_LT(clipped.right, rect.right);
        EXPECT_LT(clipped.bottom, rect.bottom);
        // The cut reaches the rectangle's right and bottom edges (an M is ink almost to its sides).
        EXPECT_GE(clipped.right, rect.right - 3);
        EXPECT_EQ(clipped.bottom, rect.bottom - 1);
    }
    const Box free = Ink(DrawText(*font, nullptr, u"MMMMMMMM", rect, TextFormat::NoClip));
    // Without clipping the eight letters run on, so the ink has to pass column 130, 40 beyond the
    // edge at 90.
    EXPECT_GT(free.right, rect.right + 40);
    EXPECT_GT(free.bottom, rect.bottom);
    EXPECT_GE(free.left, rect.left);
}

TEST(FontTest, RightAlignedSingleLineEndsAtTheRightEdge) {
    Device& device = kvt_test::SharedDevice();
    std::unique_ptr<Font> font;
    ASSERT_EQ(Font::Create(device, Arial(40), font), S_OK);
    std::unique_ptr<Sprite> sprite;
    ASSERT_EQ(Sprite::Create(device, sprite), S_OK);
    const Rect rect{0, 20, 200, 192};
    // "H" ends with a straight stem; its ink ends within its right side bearing of the edge.
    const Box box = Ink(DrawText(*font, sprite.get(), u"line\nH", rect,
                                 TextFormat::Right | TextFormat::SingleLine, 0xFF20FF20u));
    ASSERT_FALSE(box.Empty());
    EXPECT_LT(box.right, rect.right);
    // With the edge at 200, the stem has to end somewhere in columns 195 to 199.
    EXPECT_GE(box.right, rect.right - 5);
    // One line only: the line break does not break it.
    EXPECT_LT(box.bottom, rect.top + font->GetLineHeight());
    // Measured without drawing, the rectangle holds exactly that line.
    Rect measured = rect;
    // CalcRect writes its result into the rectangle, hence the copy. The right edge has to stay at
    // 200, and the left edge may lie no further right than the first ink.
    EXPECT_EQ(font->DrawText(nullptr, u"line\nH", -1, &measured,
                             TextFormat::Right | TextFormat::SingleLine | TextFormat::CalcRect, 0),
              font->GetLineHeight());
    EXPECT_EQ(measured.right, rect.right);
    EXPECT_LE(measured.left, box.left);
}

TEST(FontTest, ColourAndAlphaReachThePixels) {
    Device& device = kvt_test::SharedDevice();
    std::unique_ptr<Font> font;
    ASSERT_EQ(Font::Create(device, Arial(60), font), S_OK);
    // Half-transparent red over black: the stem of an "I" is about half red.
    const Image image =
        DrawText(*font, nullptr, u"I", Rect{10, 10, 200, 150}, TextFormat::Left, 0x80FF0000u);
    const Box box = Ink(image);
    ASSERT_FALSE(box.Empty());
    // The letter is one straight stem, so the centre of its box lies inside it, away from the
    // softened edges. Alpha 0x80 is 128 of 255, so full red over black gives 255 * 128 / 255 =
    // 128.
    const std::uint32_t middle =
        image.GetPixel((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    EXPECT_NEAR(static_cast<int>(kvt_test::Channel(middle, 16)), 128, 2);
    EXPECT_EQ(kvt_test::Channel(middle, 8), 0u);
}

TEST(LineTest, WideLineCoversItsWidth) {
    Device& device = kvt_test::SharedDevice();
    std::unique_ptr<Line> line;
    ASSERT_EQ(Line::Create(device, line), S_OK);
    ASSERT_EQ(line->SetWidth(6.0f), S_OK);
    std::shared_ptr<Surface> backBuffer;
    device.GetBackBuffer(0, backBuffer);
    device.SetRenderTarget(0, backBuffer);
    device.Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0, 1.0f, 0);
    device.BeginScene();
    ASSERT_EQ(line->Begin(), S_OK);
    // Three points make two strokes that share the corner (120, 50), one horizontal and one
    // vertical.
    const Vector2 points[3] = {{20, 50}, {120, 50}, {120, 150}};
    ASSERT_EQ(line->Draw(points, 3, 0xFFFFFFFFu), S_OK);
    // Clip space straight through: the identity takes (-1, 1) to the top-left corner.
    const Vector3 diagonal[2] = {{-1.0f, 1.0f, 0.5f}, {1.0f, -1.0f, 0.5f}};
    ASSERT_EQ(line->DrawTransform(diagonal, 2, Matrix::Identity(), 0xFF0000FFu), S_OK);
    ASSERT_EQ(line->End(), S_OK);
    device.EndScene();
    Image image;
    ASSERT_EQ(device.ReadRenderTarget(backBuffer, image), S_OK);
    // Rows 47..52 of the horizontal run are covered (6 pixels about y = 50), 45 and 54 are not.
    for (std::uint32_t y : {47u, 49u, 52u}) {
        EXPECT_EQ(image.GetPixel(100, y) & 0xFFFFFF, 0xFFFFFFu) << y;
    }
    for (std::uint32_t y : {45u, 54u}) {
        EXPECT_EQ(image.GetPixel(100, y) & 0xFFFFFF, 0u) << y;
    }
    EXPECT_EQ(image.GetPixel(120, 100) & 0xFFFFFF, 0xFFFFFFu);
    // Clip space spans the 256 x 192 buffer, so the diagonal falls 192 / 256 = 0.75 rows per
    // column and reaches row 150 at column 200.
    EXPECT_EQ(image.GetPixel(200, 150) & 0xFF, 0xFFu) << "the diagonal passes (200, 150)";
    // This pixel is 50 rows above the diagonal and 80 columns right of the vertical run, so
    // nothing may have touched it.
    EXPECT_EQ(image.GetPixel(200, 100) & 0xFFFFFF, 0u);
}

TEST(TextMeshTest, ExtrudedGlyphsAreClosedAndNotEmpty) {
    Device& device = kvt_test::SharedDevice();
    std::unique_ptr<TextMesh> mesh;
    ASSERT_EQ(TextMesh::Create(device, Arial(0), u"kvt@8", 0.01f, 0.25f, mesh), S_OK);
    ASSERT_GT(mesh->GetFaceCount(), 100u);
    const auto& vertices = mesh->GetVertices();
    const auto& indices = mesh->GetIndices();
    // Weld corners by position: every directed edge must meet its reverse exactly once, which
    // makes the surface closed and consistently wound.
    std::map<std::tuple<float, float, float>, std::uint32_t> ids;
    auto id = [&](std::uint32_t index) {
        const TextMeshVertex& v = vertices[index];
        // emplace keeps the number of a position already seen and gives a new one the current
        // size: 0, 1, 2 and so on. Positions have to be exactly equal; two corners that differ in
        // the last bit would get two numbers and leave their edges open.
        return ids.emplace(std::make_tuple(v.x, v.y, v.z), ids.size()).first->second;
    };
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    // The extremes start outside the expected range of -0.25 to 0, so an empty loop cannot pass
    // the checks below.
    float minZ = 1, maxZ = -1, maxX = 0;
    for (std::size_t t = 0; t < indices.size(); t += 3) {
        const std::uint32_t a = id(indices[t]), b = id(indices[t + 1]), c = id(indices[t + 2]);
        // Edges are counted with their direction. Two neighbours wound alike run along their
        // shared edge in opposite directions, so {4, 7} once and {7, 4} once is right, while {4,
        // 7} twice means that one of them is flipped.
        ++edges[{a, b}];
        ++edges[{b, c}];
        ++edges[{c, a}];
        // Each triangle faces along its vertices' normal, clockwise seen from there.
        const TextMeshVertex &p = vertices[indices[t]], &q = vertices[indices[t + 1]],
                             &r = vertices[indices[t + 2]];
        const float ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z;
        const float vx = r.x - p.x, vy = r.y - p.y, vz = r.z - p.z;
        const float cross[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        // The cross product of the two sides from p follows the winding, and its dot product with
        // p's normal is negative for a flipped triangle. Zero passes, which admits a triangle
        // without area.
        EXPECT_GE(cross[0] * p.nx + cross[1] * p.ny + cross[2] * p.nz, 0.0f);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
        maxX = std::max(maxX, p.x);
    }
    int open = 0;
    for (const auto& [edge, count] : edges) {
        const auto reverse = edges.find({edge.second, edge.first});
        if (count != 1 || reverse == edges.end() || reverse->second != 1) {
            ++open;
        }
    }
    EXPECT_EQ(open, 0);
    // The depth of 0.25 extends towards negative z, and the other face lies at z = 0.
    EXPECT_FLOAT_EQ(minZ, -0.25f);
    EXPECT_FLOAT_EQ(maxZ, 0.0f);
    EXPECT_GT(maxX, 2.0f) << "five glyphs side by side, each about half an em";
    EXPECT_EQ(mesh->SetColor(0xFFFFE6C8u), S_OK);
    // The colour has to arrive in the vertex data itself, where it can be read back before
    // anything is drawn.
    EXPECT_EQ(mesh->GetVertices()[0].color, 0xFFFFE6C8u);

    // An empty text and a zero fourth argument have to be refused with an error code instead of
    // giving an empty mesh.
    EXPECT_EQ(TextMesh::Create(device, Arial(0), u"", 0.01f, 0.25f, mesh), E_INVALIDARG);
    EXPECT_EQ(TextMesh::Create(device, Arial(0), u"x", 0.0f, 0.25f, mesh), E_INVALIDARG);
}

TEST(TextMeshTest, DrawsItsTrianglesWithTheDeviceTransforms) {
    Device& device = kvt_test::SharedDevice();
    std::unique_ptr<TextMesh> mesh;
    ASSERT_EQ(TextMesh::Create(device, Arial(0), u"H", 0.01f, 0.5f, mesh), S_OK);
    ASSERT_EQ(mesh->SetColor(0xFFFF8000u), S_OK);
    std::shared_ptr<Surface> backBuffer;
    device.GetBackBuffer(0, backBuffer);
    device.SetRenderTarget(0, backBuffer);
    device.Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0, 1.0f, 0);
    // The em square's lower left quarter of clip space: x 0..1 ems -> -1..0, y 0..1 -> -1..0;
    // depth from 0.25 (front, z = -0.5) to 0.5.
    Matrix world = Matrix::Identity();
    // Depth becomes 0.5 * z + 0.5, so the face at z = -0.5 lands at 0.25 and the one at z = 0
    // lands at 0.5. Row 3 of the matrix holds the translation.
    world.m[2][2] = 0.5f;
    world.m[3][0] = -1.0f;
    world.m[3][1] = -1.0f;
    world.m[3][2] = 0.5f;
    device.SetTransform(TransformType::World, world);
    device.SetTransform(TransformType::View, Matrix::Identity());
    device.SetTransform(TransformType::Projection, Matrix::Identity());
    device.SetRenderState(RenderState::Lighting, 0);
    device.SetRenderState(RenderState::ZEnable, 1);
    // Removes what winds counter-clockwise on the screen. A mesh wound the wrong way would lose
    // its front and show its back at depth 0.5, which the sheet would then cover.
    device.SetRenderState(RenderState::CullMode, Cull::CounterClockwise);
    // Stage 0 passes on the vertex colour alone, so the pixels can be compared exactly with the
    // colour given to SetColor.
    device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg2);
    device.SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
    device.SetTexture(0, nullptr);
    device.BeginScene();
    ASSERT_EQ(mesh->DrawSubset(0), S_OK);
    // A blue sheet at depth 0.4 hides what lies behind it: only the face towards the eye (depth
    // 0.25), drawn because it winds clockwise on the screen, stays orange.
    struct Sheet {
        // The fields have to stay in this order without gaps, because XyzRhw | Diffuse describes
        // this layout and sizeof(Sheet), 20 bytes, is passed as the stride.
        float x, y, z, rhw;
        std::uint32_t color;
    };
    // The corners are shifted by half a pixel because pixel centres lie on whole coordinates here:
    // -0.5 to 255.5 and -0.5 to 191.5 cover columns 0 to 255 and rows 0 to 191.
    const Sheet sheet[4] = {{-0.5f, -0.5f, 0.4f, 1, 0xFF0000FFu},
                            {255.5f, -0.5f, 0.4f, 1, 0xFF0000FFu},
                            {-0.5f, 191.5f, 0.4f, 1, 0xFF0000FFu},
                            {255.5f, 191.5f, 0.4f, 1, 0xFF0000FFu}};
    device.SetVertexDeclaration(nullptr);
    device.SetFVF(Fvf::XyzRhw | Fvf::Diffuse);
    // The sheet has to appear whichever way its strip winds, so the culling set for the mesh is
    // turned off.
    device.SetRenderState(RenderState::CullMode, Cull::None);
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, sheet, sizeof(Sheet)), S_OK);
    device.EndScene();
    Image image;
    ASSERT_EQ(device.ReadRenderTarget(backBuffer, image), S_OK);
    // The H stands on the baseline (the bottom edge) at the left; its crossbar is orange and the
    // gap between its stems above the bar is empty.
    const Box box = Ink(image);
    ASSERT_FALSE(box.Empty());
    // One em takes half the buffer each way, 128 columns and 96 rows, so the letter has to stay in
    // columns 0 to 128 and rows 96 to 191.
    EXPECT_GE(box.left, 0);
    EXPECT_LE(box.right, 128);
    EXPECT_GE(box.top, 192 / 2);
    EXPECT_EQ(box.bottom, 191);
    const std::int32_t middle = (box.left + box.right) / 2;
    std::int32_t orange = 0;
    for (std::int32_t y = box.top; y <= box.bottom; ++y) {
        orange += (image.GetPixel(middle, y) & 0xFFFFFF) == 0xFF8000u ? 1 : 0;
    }
    EXPECT_GT(orange, 3) << "the crossbar";
    // Two rows below the top the middle column has not reached the crossbar, so the sheet's blue
    // shows there.
    EXPECT_EQ(image.GetPixel(middle, box.top + 2) & 0xFFFFFF, 0x0000FFu) << "between the stems";
    EXPECT_EQ(image.GetPixel(box.left + 2, box.bottom - 2) & 0xFFFFFF, 0xFF8000u) << "a stem";
}

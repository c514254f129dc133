// Drawing from device buffers and from memory: base vertex, start vertex and index, 16- and
// 32-bit indices, discarding locks, vertex declarations, every primitive type, the fill modes,
// several texture stages, and the shader programs of effect files.
#include <cstring>
#include <epoxy/gl.h>
#include <string>
#include <utility>

#include "DeviceFixture.h"

#include "Platform/GL/DeviceImpl.h"
#include "Platform/GL/IndexBuffer.h"
#include "Platform/GL/ShaderInterface.h"
#include "Platform/GL/VertexBuffer.h"
#include "Platform/GL/VertexDeclaration.h"

namespace kvt::test {
namespace {

using namespace Platform;

// Draws small shapes from buffers or plain memory, reads the target back and compares single
// pixels with colours worked out by hand. Fill loads a buffer through one lock for the buffer
// tests, while the others pass vertices straight to the draw call or use the fixture's rectangle
// helpers. Pixel centres lie on whole numbers, so edges at halves, such as -0.5 to 9.5, cover
// pixels 0 to 9 with no doubt at the border. Bindings and states stay on the device from one draw
// to the next within a test, so the order of calls matters.
template <typename T>
void Fill(const std::shared_ptr<T>& buffer, const void* data, std::uint32_t size,
          std::uint32_t flags = 0) {
    void* target = nullptr;
    ASSERT_EQ(buffer->Lock(0, size, &target, flags), S_OK);
    std::memcpy(target, data, size);
    ASSERT_EQ(buffer->Unlock(), S_OK);
}

TEST_F(DeviceTest, IndexedDrawsHonourBaseVertexAndStartIndex) {
    UseDiffuse();
    // Two quads back to back: red on the left, green on the right.
    const PreColored vertices[8] = {
        {-0.5f, -0.5f, 0, 1, 0xFFFF0000u}, {9.5f, -0.5f, 0, 1, 0xFFFF0000u},
        {-0.5f, 9.5f, 0, 1, 0xFFFF0000u},  {9.5f, 9.5f, 0, 1, 0xFFFF0000u},
        {19.5f, -0.5f, 0, 1, 0xFF00FF00u}, {29.5f, -0.5f, 0, 1, 0xFF00FF00u},
        {19.5f, 9.5f, 0, 1, 0xFF00FF00u},  {29.5f, 9.5f, 0, 1, 0xFF00FF00u}};
    // The red quad is vertices 0 to 3 over pixels 0 to 9 across, the green one vertices 4 to 7
    // over pixels 20 to 29. Which of the two pixels at x 5 and x 25 is lit therefore tells which
    // vertices a draw has read.
    std::shared_ptr<VertexBuffer> vb;
    ASSERT_EQ(device.CreateVertexBuffer(sizeof(vertices), Usage::WriteOnly, PreColoredFvf,
                                        Pool::Managed, vb),
              S_OK);
    Fill(vb, vertices, sizeof(vertices));
    struct Case {
        std::uint32_t format;
    };
    for (const Case c : {Case{Format::Index16}, Case{Format::Index32}}) {
        device.Clear(0, nullptr, ClearFlag::Target, 0, 1.0f, 0);
        // Padding first, then the quad's six indices relative to its first vertex.
        const std::uint32_t indices32[9] = {7, 7, 7, 0, 1, 2, 2, 1, 3};
        std::uint16_t indices16[9];
        for (int i = 0; i < 9; ++i) {
            indices16[i] = static_cast<std::uint16_t>(indices32[i]);
        }
        // Nine indices take 36 bytes at four bytes each and 18 at two.
        const std::uint32_t size = c.format == Format::Index32 ? 36 : 18;
        std::shared_ptr<IndexBuffer> ib;
        ASSERT_EQ(device.CreateIndexBuffer(size, Usage::WriteOnly, c.format, Pool::Managed, ib),
                  S_OK);
        // The cast gives both arms of the conditional a common type; the two arrays would
        // otherwise decay to unrelated pointer types.
        Fill(ib, c.format == Format::Index32 ? static_cast<const void*>(indices32) : indices16,
             size);
        device.SetFVF(PreColoredFvf);
        ASSERT_EQ(device.SetStreamSource(0, vb, 0, sizeof(PreColored)), S_OK);
        ASSERT_EQ(device.SetIndices(ib), S_OK);
        // Start index 3 skips the three sevens and two triangles read the six indices after them.
        // Base vertex 4 is added to each, so 0 to 3 become vertices 4 to 7, the green quad. A
        // padding index read by mistake would give 7 + 4 = 11, beyond the eight vertices.
        ASSERT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 4, 0, 4, 3, 2), S_OK);
        Image image = ReadBack();
        EXPECT_EQ(image.GetPixel(5, 5), 0u);
        EXPECT_EQ(image.GetPixel(25, 5), 0xFF00FF00u);
        // The same indices with base vertex 0 now give the red quad. The target isn't cleared in
        // between, so the green one is still there and just the left pixel is checked.
        ASSERT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 3, 2), S_OK);
        image = ReadBack();
        EXPECT_EQ(image.GetPixel(5, 5), 0xFFFF0000u);
        // Reading past the end of the index buffer is refused.
        EXPECT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 4, 2),
                  DeviceResult::InvalidCall);
    }
    {
        // A negative base vertex reaches back before the indices' own vertices (WebGL 2, which
        // moves the stream's start instead, has to rewrite the indices here).
        const std::uint16_t ahead[6] = {4, 5, 6, 6, 5, 7};
        std::shared_ptr<IndexBuffer> ib;
        ASSERT_EQ(device.CreateIndexBuffer(sizeof(ahead), Usage::WriteOnly, Format::Index16,
                                           Pool::Managed, ib),
                  S_OK);
        Fill(ib, ahead, sizeof(ahead));
        ASSERT_EQ(device.SetStreamSource(0, vb, 0, sizeof(PreColored)), S_OK);
        ASSERT_EQ(device.SetIndices(ib), S_OK);
        device.Clear(0, nullptr, ClearFlag::Target, 0, 1.0f, 0);
        // Indices 4 to 7 plus the base of -4 give vertices 0 to 3, so red appears on the left and
        // the right stays empty. A base that was dropped would draw green instead.
        ASSERT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, -4, 0, 4, 0, 2), S_OK);
        const Image image = ReadBack();
        EXPECT_EQ(image.GetPixel(5, 5), 0xFFFF0000u);
        EXPECT_EQ(image.GetPixel(25, 5), 0u);
    }
    // Plain draws start at a vertex.
    device.Clear(0, nullptr, ClearFlag::Target, 0, 1.0f, 0);
    // Two strip triangles take four vertices, so starting at 4 uses 4 to 7 and ends exactly at the
    // buffer's last vertex.
    ASSERT_EQ(device.DrawPrimitive(PrimitiveType::TriangleStrip, 4, 2), S_OK);
    EXPECT_EQ(ReadBack().GetPixel(25, 5), 0xFF00FF00u);
    // Starting at 6 would need vertices 6 to 9 of a buffer that has eight, so the draw is refused.
    EXPECT_EQ(device.DrawPrimitive(PrimitiveType::TriangleStrip, 6, 2), DeviceResult::InvalidCall);
    // A null buffer unbinds the stream, and a draw with nothing bound is refused even though its
    // vertex range was fine before.
    device.SetStreamSource(0, nullptr, 0, 0);
    EXPECT_EQ(device.DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), DeviceResult::InvalidCall);
}

TEST_F(DeviceTest, DiscardingLockReplacesADynamicBuffer) {
    UseDiffuse();
    std::shared_ptr<VertexBuffer> vb;
    ASSERT_EQ(device.CreateVertexBuffer(4 * sizeof(PreColored), Usage::Dynamic | Usage::WriteOnly,
                                        PreColoredFvf, Pool::Default, vb),
              S_OK);
    device.SetFVF(PreColoredFvf);
    // The stream is bound once, ahead of the loop. Each discarding lock must therefore reach the
    // next draw through the existing binding, and a draw that still used the earlier contents
    // would show the colour of the pass before.
    device.SetStreamSource(0, vb, 0, sizeof(PreColored));
    for (const std::uint32_t colour : {0xFF0000FFu, 0xFFFFFFFFu, 0xFF00FFFFu}) {
        const PreColored quad[4] = {{-0.5f, -0.5f, 0, 1, colour},
                                    {Width - 0.5f, -0.5f, 0, 1, colour},
                                    {-0.5f, Height - 0.5f, 0, 1, colour},
                                    {Width - 0.5f, Height - 0.5f, 0, 1, colour}};
        Fill(vb, quad, sizeof(quad), LockFlag::Discard);
        ASSERT_EQ(device.DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), S_OK);
        EXPECT_EQ(ReadBack().GetPixel(30, 30), colour);
    }
    void* data = nullptr;
    // The buffer holds four vertices of 20 bytes, 80 in all, and this range would end at 60 + 40 =
    // 100. The refused lock must also leave the pointer null, so a caller can't write through it.
    EXPECT_EQ(vb->Lock(60, 40, &data, 0), DeviceResult::InvalidCall); // past the end
    EXPECT_EQ(data, nullptr);
}

TEST_F(DeviceTest, VertexDeclarationDrawsTheScreenQuad) {
    // The post-processing quad: transformed position, two coordinate sets, 32 bytes.
    const VertexElement elements[] = {
        {0, 0, DeclType::Float4, DeclMethod::Default, DeclUsage::PositionT, 0},
        {0, 16, DeclType::Float2, DeclMethod::Default, DeclUsage::TexCoord, 0},
        {0, 24, DeclType::Float2, DeclMethod::Default, DeclUsage::TexCoord, 1},
        DeclEnd()};
    std::shared_ptr<VertexDeclaration> declaration;
    ASSERT_EQ(device.CreateVertexDeclaration(elements, declaration), S_OK);
    // The end marker closes the array but isn't kept as an element: four entries go in and three
    // come out.
    EXPECT_EQ(declaration->GetElements().size(), 3u);
    std::shared_ptr<Texture> texture;
    device.CreateTexture(2, 1, 1, 0, Format::A8R8G8B8, Pool::Managed, texture);
    LockedRect locked{};
    texture->LockRect(0, locked, nullptr, 0);
    const std::uint32_t texels[2] = {0xFFFF0000u, 0xFF0000FFu};
    // Both texels sit in a single row, so one copy of 8 bytes fills the texture and the pitch
    // doesn't matter.
    std::memcpy(locked.bits, texels, 8);
    texture->UnlockRect(0);
    device.SetTexture(0, texture);
    // Stage 0 reads coordinate set 1, which runs the other way.
    device.SetTextureStageState(0, TextureStageState::TexCoordIndex, 1);
    // The fields must match the declaration's offsets: position at 0, the first coordinate set at
    // 16, the second at 24, and 32 bytes from one vertex to the next.
    struct QuadVertex {
        float x, y, z, rhw, u0, v0, u1, v1;
    };
    const float w = Width - 0.5f;
    const float h = Height - 0.5f;
    const QuadVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0, 0, 1, 0},
                                {w, -0.5f, 0, 1, 1, 0, 0, 0},
                                {-0.5f, h, 0, 1, 0, 1, 1, 1},
                                {w, h, 0, 1, 1, 1, 0, 1}};
    ASSERT_EQ(device.SetVertexDeclaration(declaration), S_OK);
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(QuadVertex)),
              S_OK);
    const Image image = ReadBack();
    // On the left edge the first set's u is near 0 and the second's near 1. Blue, the right texel,
    // shows here because stage 0 reads the second set; with the first set the two colours would be
    // swapped.
    EXPECT_EQ(image.GetPixel(2, 10), 0xFF0000FFu);
    EXPECT_EQ(image.GetPixel(Width - 3, 10), 0xFFFF0000u);
}

TEST_F(DeviceTest, PrimitiveTypesAndFillModes) {
    UseDiffuse();
    device.SetFVF(PreColoredFvf);
    // Points land on the pixel whose centre they name.
    const PreColored points[3] = {{5, 7, 0, 1, 0xFFFFFFFFu},
                                  {0, 0, 0, 1, 0xFFFFFFFFu},
                                  {Width - 1.0f, Height - 1.0f, 0, 1, 0xFFFFFFFFu}};
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::PointList, 3, points, sizeof(PreColored)),
              S_OK);
    Image image = ReadBack();
    EXPECT_EQ(image.GetPixel(5, 7), 0xFFFFFFFFu);
    EXPECT_EQ(image.GetPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(image.GetPixel(Width - 1, Height - 1), 0xFFFFFFFFu);
    // A point covers one pixel, so its neighbours to the right and below stay empty.
    EXPECT_EQ(image.GetPixel(6, 7), 0u);
    EXPECT_EQ(image.GetPixel(5, 8), 0u);

    // A horizontal line list and strip along pixel centres of rows 20 and 30.
    const PreColored lines[4] = {{4, 20, 0, 1, 0xFFFF0000u},
                                 {40, 20, 0, 1, 0xFFFF0000u},
                                 {4, 30, 0, 1, 0xFF00FF00u},
                                 {40, 30, 0, 1, 0xFF00FF00u}};
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::LineList, 2, lines, sizeof(PreColored)), S_OK);
    image = ReadBack();
    // The lines run from x 4 to 40, but the check keeps two pixels away from either end, where
    // rasterisation rules decide whether the last pixel is drawn. Rows 19 and 21 show that the
    // line is one pixel thick.
    for (std::uint32_t x = 6; x < 38; ++x) {
        EXPECT_EQ(image.GetPixel(x, 20), 0xFFFF0000u) << x;
        EXPECT_EQ(image.GetPixel(x, 19), 0u) << x;
        EXPECT_EQ(image.GetPixel(x, 21), 0u) << x;
        EXPECT_EQ(image.GetPixel(x, 30), 0xFF00FF00u) << x;
    }
    device.Clear(0, nullptr, ClearFlag::Target, 0, 1.0f, 0);
    // The same four vertices make three joined segments here instead of two separate lines.
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::LineStrip, 3, lines, sizeof(PreColored)), S_OK);
    EXPECT_NE(ReadBack().GetPixel(20, 20), 0u);

    // A fan and a wireframe quad: the wireframe leaves the inside empty.
    device.Clear(0, nullptr, ClearFlag::Target, 0, 1.0f, 0);
    const PreColored fan[4] = {{9.5f, 9.5f, 0, 1, 0xFF0000FFu},
                               {29.5f, 9.5f, 0, 1, 0xFF0000FFu},
                               {29.5f, 29.5f, 0, 1, 0xFF0000FFu},
                               {9.5f, 29.5f, 0, 1, 0xFF0000FFu}};
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, fan, sizeof(PreColored)), S_OK);
    // The fan's triangles share the diagonal from (9.5, 9.5) to (29.5, 29.5). Pixel (20, 20) lies
    // right on it, so a gap between the two would show here.
    EXPECT_EQ(ReadBack().GetPixel(20, 20), 0xFF0000FFu);
    device.Clear(0, nullptr, ClearFlag::Target, 0, 1.0f, 0);
    // The name before :: is looked up among types and namespaces, so the Fill function template
    // above doesn't get in the way.
    device.SetRenderState(RenderState::FillMode, Fill::Wireframe);
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, fan, sizeof(PreColored)), S_OK);
    image = ReadBack();
    // Wireframe also draws the shared diagonal, so the empty inside is tested at (14, 24), ten
    // pixels off it, rather than at (20, 20).
    EXPECT_EQ(image.GetPixel(14, 24), 0u);
    int edge = 0;
    // The top edge at y 9.5 lies halfway between rows 9 and 10, so a hit in either counts. Sixteen
    // columns are looked at and 14 must be lit, which leaves room for small differences between
    // drivers.
    for (std::uint32_t x = 12; x < 28; ++x) {
        edge += image.GetPixel(x, 10) == 0xFF0000FFu || image.GetPixel(x, 9) == 0xFF0000FFu;
    }
    EXPECT_GE(edge, 14);
    EXPECT_EQ(device.DrawPrimitiveUP(7, 1, fan, sizeof(PreColored)), DeviceResult::InvalidCall);
}

TEST_F(DeviceTest, TextureStagesCascade) {
    std::shared_ptr<Texture> first;
    std::shared_ptr<Texture> second;
    device.CreateTexture(1, 1, 1, 0, Format::A8R8G8B8, Pool::Managed, first);
    device.CreateTexture(1, 1, 1, 0, Format::X8R8G8B8, Pool::Managed, second);
    LockedRect locked{};
    first->LockRect(0, locked, nullptr, 0);
    *static_cast<std::uint32_t*>(locked.bits) = 0x80604020u;
    first->UnlockRect(0);
    second->LockRect(0, locked, nullptr, 0);
    *static_cast<std::uint32_t*>(locked.bits) = 0x00408010u; // X8: alpha reads as 1
    second->UnlockRect(0);
    device.SetTexture(0, first);
    device.SetTexture(1, second);
    struct Case {
        std::uint32_t op;
        Rgba expected;
    };
    // Stage 0 selects the first texture; stage 1 combines the second with it.
    const Rgba a{0x60, 0x40, 0x20, 0x80};
    // The second texture's top byte was written as 0, but its format has no alpha, so 0xFF is
    // expected.
    const Rgba b{0x40, 0x80, 0x10, 0xFF};
    // Doubles the product, rounds and caps at 255: for red, 2 * 96 * 64 / 255 is 48.2, giving 48.
    auto mod2 = [](int x, int y) {
        return std::min(255, static_cast<int>(std::lround(2.0 * x * y / 255.0)));
    };
    for (const Case c :
         {Case{TextureOp::Modulate, Rgba{a.r * b.r / 255, a.g * b.g / 255, a.b * b.b / 255, 0x80}},
          Case{TextureOp::Modulate2x, Rgba{mod2(a.r, b.r), mod2(a.g, b.g), mod2(a.b, b.b), 0x80}},
          Case{TextureOp::Add, Rgba{a.r + b.r, a.g + b.g, a.b + b.b, 0x80}},
          Case{TextureOp::SelectArg1, b}}) {
        // Stage 0 hands the first texture on unchanged, and stage 1 sees it as Current.
        device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
        device.SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
        device.SetTextureStageState(1, TextureStageState::ColorOp, c.op);
        device.SetTextureStageState(1, TextureStageState::ColorArg1, TextureArg::Texture);
        device.SetTextureStageState(1, TextureStageState::ColorArg2, TextureArg::Current);
        // Alpha is chosen apart from colour. The first three cases take Current, the first
        // texture's 0x80; the SelectArg1 case takes the second texture's own alpha, which matches
        // the 0xFF in b.
        device.SetTextureStageState(1, TextureStageState::AlphaOp,
                                    c.op == TextureOp::SelectArg1 ? TextureOp::SelectArg1
                                                                  : TextureOp::SelectArg2);
        device.SetTextureStageState(1, TextureStageState::AlphaArg1, TextureArg::Texture);
        device.SetTextureStageState(1, TextureStageState::AlphaArg2, TextureArg::Current);
        DrawTexturedRect(-0.5f, -0.5f, Width - 0.5f, Height - 0.5f, 0, 0, 1, 1);
        // The tolerance of 2 absorbs rounding, as the expected Modulate values are cut by integer
        // division: 96 * 64 / 255 gives 24.
        EXPECT_TRUE(ColorNear(ReadBack().GetPixel(8, 8), c.expected, 2)) << "op " << c.op;
    }
}

TEST_F(DeviceTest, EffectProgramsDrawWithTheDeviceConventions) {
    // The version and precisions of the device's profile: GLSL 3.30 or GLSL ES 3.00.
    const std::string header = device.GetImpl().Profile().ShaderHeader();
    // The header goes first because GLSL wants the version line ahead of other code. The prelude
    // follows since main() calls its kvtClipFromPixels, and the two locations must be those where
    // the device feeds position and first texture coordinates.
    const std::string vertex = header + ShaderInterface::VertexPrelude() +
                               "layout(location = 0) in vec4 aPosition;\n"
                               "layout(location = 4) in vec4 aTex0;\n"
                               "out vec2 uv;\n"
                               "void main() { gl_Position = kvtClipFromPixels(aPosition); uv = "
                               "aTex0.xy; }\n";
    const std::string fragmentText = header + "in vec2 uv;\nuniform sampler2D image;\n"
                                              "out vec4 colour;\n"
                                              "void main() { colour = texture(image, uv).bgra; }\n";
    const char* fragment = fragmentText.c_str();
    // EXPECT is used since the lambda returns the shader, which gtest's ASSERT doesn't allow;
    // after a compile error the test goes on and fails further down as well.
    auto compile = [](GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        EXPECT_TRUE(ok);
        return shader;
    };
    const GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, vertex.c_str()));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragment));
    glLinkProgram(program);
    std::shared_ptr<Texture> texture;
    device.CreateTexture(1, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, texture);
    LockedRect locked{};
    texture->LockRect(0, locked, nullptr, 0);
    const std::uint32_t texels[2] = {0xFFFF0000u, 0xFF00FF00u}; // top red, bottom green
    std::memcpy(locked.bits, texels, 4);
    // The second row starts one pitch further on, which may be more than the 4 bytes a row holds.
    std::memcpy(static_cast<std::uint8_t*>(locked.bits) + locked.pitch, texels + 1, 4);
    texture->UnlockRect(0);
    device.SetTexture(0, texture);
    ASSERT_EQ(device.SetShaderProgram(program), S_OK);
    DrawTexturedRect(9.5f, 4.5f, 19.5f, 14.5f, 0, 0, 1, 1);
    ASSERT_EQ(device.SetShaderProgram(0), S_OK);
    // No program of that number was created, so the device refuses it.
    EXPECT_EQ(device.SetShaderProgram(12345), DeviceResult::InvalidCall);
    const Image image = ReadBack();
    // The swizzle in the program turns red into blue and keeps green.
    EXPECT_EQ(image.GetPixel(10, 5), 0xFF0000FFu);
    // The rectangle covers x 10 to 19 and y 5 to 14. The corner pixels inside and their neighbours
    // just outside show that the program's own vertex stage lands on the same pixels as the
    // device's drawing.
    EXPECT_EQ(image.GetPixel(19, 14), 0xFF00FF00u);
    EXPECT_EQ(image.GetPixel(9, 5), 0u);
    EXPECT_EQ(image.GetPixel(20, 14), 0u);

    // The floor of a benchmark: the same geometry with a constant-colour fragment stage, for the
    // program of an effect and for the generated ones alike.
    device.SetConstantFragments(true);
    ASSERT_EQ(device.SetShaderProgram(program), S_OK);
    DrawTexturedRect(29.5f, 4.5f, 39.5f, 14.5f, 0, 0, 1, 1);
    ASSERT_EQ(device.SetShaderProgram(0), S_OK);
    // With program 0 set, the next two rectangles go through the device's generated programs: one
    // while constant fragments are on, one after they are switched off, which must bring its own
    // colour back.
    UseDiffuse();
    DrawScreenRect(29.5f, 24.5f, 39.5f, 34.5f, 0xFF2040E0u);
    device.SetConstantFragments(false);
    DrawScreenRect(49.5f, 24.5f, 59.5f, 34.5f, 0xFF2040E0u);
    const Image floor = ReadBack();
    // The first two pixels are opposite corners of the effect's rectangle and the third belongs to
    // the generated program's. All must be mid-grey, whatever the texture or vertex colour says.
    for (const auto& [x, y] : {std::pair{30, 5}, std::pair{39, 14}, std::pair{30, 25}}) {
        EXPECT_TRUE(ColorNear(floor.GetPixel(x, y), Rgba{128, 128, 128, 255}, 1)) << x << ", " << y;
    }
    EXPECT_EQ(floor.GetPixel(29, 5), 0u);
    EXPECT_EQ(floor.GetPixel(40, 25), 0u);
    EXPECT_EQ(floor.GetPixel(50, 25), 0xFF2040E0u);
    // The device lets go of the program before GL deletes it, as GL may give the same number to a
    // later program.
    device.ForgetShaderProgram(program);
    glDeleteProgram(program);
}

} // namespace
} // namespace kvt::test

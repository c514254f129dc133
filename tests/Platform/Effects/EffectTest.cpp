/*
 * Runs effects on a headless device: text is compiled, parameters are set and read through
 * handles, quads are drawn and their pixels read back. The tests share one device, so a state left
 * set by one is seen by the next, while each test makes its own effects. Drawing keeps a fixed
 * order that DrawQuad wraps: Begin gives the number of passes, BeginPass and EndPass enclose each
 * draw, and End puts the device states back. Other tests cover compiler messages, the files in the
 * shaders folder and values carried over to an effect compiled anew.
 */
#include "Platform/Effects/Effect.h"
#include "Platform/GL/Surface.h"
#include "Platform/GL/Texture.h"
#include "tests/Platform/Effects/HeadlessDeviceFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Platform;

namespace {

// Fills the target with a colour parameter, or with a texture tinted by it.
const char* const kFill = R"(
float4 g_vColor = { 1, 0, 0, 1 };
float2 g_avOffsets[3] = { 1, 2, 3, 4, 5, 6 };
float g_afWeights[4];
texture g_txImage { MinFilter = Point; MagFilter = Point; };
vertexshader VS
{%
out vec2 vTex;
void main() { gl_Position = kvtClipFromPixels(kvtPosition); vTex = kvtTexCoord0.xy; }
%}
pixelshader SolidPS {% in vec2 vTex; void main() { kvtColor = g_vColor; } %}
pixelshader TexturedPS
{%
in vec2 vTex;
void main() { kvtColor = texture(g_txImage, vTex) * g_vColor; }
%}
technique Solid < int nRenderTarget = 1; > { pass P0 < float fScaleX = 0.25; > { VertexShader = VS; PixelShader = SolidPS; ZEnable = false; CullMode = None; } }
technique Textured { pass P0 { VertexShader = VS; PixelShader = TexturedPS; ZEnable = false; CullMode = None; } }
)";

// The member order is the layout that XyzRhw with Tex1 describes to the device: position with rhw,
// then one pair of texture coordinates, 6 floats or 24 bytes a vertex. A change here needs the
// same change in the SetFVF call.
struct QuadVertex {
    float x, y, z, rhw, u, v;
};

// Draws a rectangle at the top-left corner once for each pass of the current technique, so
// technique and parameters have to be set first. It returns void because the ASSERT macros need
// that; a failed one leaves only this function and the calling test goes on.
void DrawQuad(Device& device, Effect& effect, float width, float height) {
    // The half pixel puts the edges between pixels whose centres lie at whole coordinates: a width
    // of 64 runs from -0.5 to 63.5 and covers pixels 0 to 63.
    const QuadVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0, 0},
                                {width - 0.5f, -0.5f, 0, 1, 1, 0},
                                {-0.5f, height - 0.5f, 0, 1, 0, 1},
                                {width - 0.5f, height - 0.5f, 0, 1, 1, 1}};
    device.SetFVF(Fvf::XyzRhw | Fvf::Tex1);
    std::uint32_t passes = 0;
    ASSERT_EQ(effect.Begin(&passes, 0), S_OK);
    for (std::uint32_t p = 0; p < passes; ++p) {
        ASSERT_EQ(effect.BeginPass(p), S_OK);
        ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(QuadVertex)),
                  S_OK);
        effect.EndPass();
    }
    effect.End();
}

} // namespace

TEST(EffectTest, ParametersAnnotationsAndDescriptions) {
    Device& device = kvt_test::SharedDevice();
    std::unique_ptr<Effect> effect;
    std::string messages;
    ASSERT_EQ(Effect::CreateFromText(device, kFill, "fill.fx", 0, effect, &messages), S_OK)
        << messages;
    EffectHandle technique = effect->GetTechniqueByName("Solid");
    ASSERT_NE(technique, nullptr);
    EXPECT_EQ(effect->GetTechniqueByName("Missing"), nullptr);
    // Starts at a value other than the expected 1, so a read that stores nothing is noticed.
    std::int32_t slot = -1;
    EXPECT_EQ(effect->GetInt(effect->GetAnnotationByName(technique, "nRenderTarget"), slot), S_OK);
    EXPECT_EQ(slot, 1);
    float scale = 0;
    // Passes carry annotations as techniques do. The pass handle comes from its technique, and the
    // annotation is then read with the same getters as a parameter.
    EXPECT_EQ(effect->GetFloat(
                  effect->GetAnnotationByName(effect->GetPass(technique, 0), "fScaleX"), scale),
              S_OK);
    EXPECT_FLOAT_EQ(scale, 0.25f);

    EffectHandle offsets = effect->GetParameterByName("g_avOffsets");
    EffectParameterDesc desc{};
    ASSERT_EQ(effect->GetParameterDesc(offsets, desc), S_OK);
    EXPECT_EQ(desc.bytes, 24u); // three float2
    Vector4 read[3];
    ASSERT_EQ(effect->GetVectorArray(offsets, read, 3), S_OK);
    // Each float2 fills a Vector4 of its own: the defaults 1 to 6 split into (1, 2), (3, 4) and
    // (5, 6), and components the parameter lacks read as zero.
    EXPECT_FLOAT_EQ(read[2].x, 5);
    EXPECT_FLOAT_EQ(read[2].y, 6);
    EXPECT_FLOAT_EQ(read[2].z, 0);
    EXPECT_NE(effect->GetVectorArray(offsets, read, 4), S_OK) << "reads past the array";

    EffectHandle weights = effect->GetParameterByName("g_afWeights");
    const float values[6] = {0, 1, 2, 3, 4, 5};
    ASSERT_EQ(effect->SetFloatArray(weights, values, 6), S_OK); // extra values are cut off
    float back[4] = {};
    ASSERT_EQ(effect->GetFloatArray(weights, back, 4), S_OK);
    EXPECT_FLOAT_EQ(back[3], 3);
    EXPECT_NE(effect->SetTexture(weights, nullptr), S_OK) << "a float is no texture";
}

TEST(EffectTest, DrawsWithParametersAndTexturesAndRestoresStates) {
    Device& device = kvt_test::SharedDevice();
    std::unique_ptr<Effect> effect;
    std::string messages;
    ASSERT_EQ(Effect::CreateFromText(device, kFill, "fill.fx", 0, effect, &messages), S_OK)
        << messages;
    std::shared_ptr<Surface> backBuffer;
    ASSERT_EQ(device.GetBackBuffer(0, backBuffer), S_OK);
    // The shared device keeps the size its first caller chose, so the test asks the back buffer
    // instead of counting on 256 x 192.
    SurfaceDesc size{};
    backBuffer->GetDesc(size);
    device.SetRenderTarget(0, backBuffer);
    // Depth testing is switched on here so that the check at the end can tell a restored state
    // from one the passes left off.
    device.SetRenderState(RenderState::ZEnable, 1);
    device.Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1.0f, 0);
    device.BeginScene();
    effect->SetTechnique(effect->GetTechniqueByName("Solid"));
    // Green replaces the red default of g_vColor, so a value that did not reach the shader would
    // show in the pixels.
    effect->SetVector(effect->GetParameterByName("g_vColor"), Vector4{0.0f, 1.0f, 0.0f, 1.0f});
    DrawQuad(device, *effect, static_cast<float>(size.width), static_cast<float>(size.height));

    // A 2 x 2 texture: red, green / blue, white, tinted half.
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(device.CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, texture), S_OK);
    LockedRect locked{};
    ASSERT_EQ(texture->LockRect(0, locked, nullptr, 0), S_OK);
    auto* row0 = static_cast<std::uint32_t*>(locked.bits);
    // The pitch is the distance between rows in bytes and may exceed the 2 x 4 bytes of a row,
    // hence the step through a byte pointer.
    auto* row1 =
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.bits) + locked.pitch);
    row0[0] = 0xFFFF0000u;
    row0[1] = 0xFF00FF00u;
    row1[0] = 0xFF0000FFu;
    row1[1] = 0xFFFFFFFFu;
    texture->UnlockRect(0);
    effect->SetTechnique(effect->GetTechniqueByName("Textured"));
    effect->SetTexture(effect->GetParameterByName("g_txImage"), texture);
    // Both techniques read the same g_vColor, so without a new value the texture would be tinted
    // with the green set above.
    effect->SetVector(effect->GetParameterByName("g_vColor"), Vector4{0.5f, 0.5f, 0.5f, 1.0f});
    // Texture coordinates run from 0 to 1 over 64 pixels, so each of the two texels in a row
    // covers 32. Point filtering keeps the tiles sharp, and the positions 10 and 50 read below lie
    // well inside them.
    DrawQuad(device, *effect, 64, 64);
    device.EndScene();

    Image image;
    ASSERT_EQ(device.ReadRenderTarget(backBuffer, image), S_OK);
    // The solid pass covered everything; the textured quad the top-left 64 x 64 in four tiles.
    EXPECT_EQ(image.GetPixel(size.width - 1, size.height - 1) & 0xFFFFFF, 0x00FF00u);
    // Half of 255 is 127.5, which may come out as 127 or 128, so each channel may be off by one.
    // The shifts 0, 8 and 16 take blue, green and red; alpha is not compared.
    auto near = [](std::uint32_t argb, std::uint32_t expected) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = static_cast<int>(kvt_test::Channel(argb, shift));
            const int b = static_cast<int>(kvt_test::Channel(expected, shift));
            if (std::abs(a - b) > 1) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(near(image.GetPixel(10, 10), 0x800000)) << std::hex << image.GetPixel(10, 10);
    EXPECT_TRUE(near(image.GetPixel(50, 10), 0x008000)) << std::hex << image.GetPixel(50, 10);
    EXPECT_TRUE(near(image.GetPixel(10, 50), 0x000080)) << std::hex << image.GetPixel(10, 50);
    EXPECT_TRUE(near(image.GetPixel(50, 50), 0x808080)) << std::hex << image.GetPixel(50, 50);

    // The passes switched depth testing off; End put it back.
    std::uint32_t z = 0;
    device.GetRenderState(RenderState::ZEnable, z);
    EXPECT_EQ(z, 1u);
    std::shared_ptr<Texture> bound;
    device.GetTexture(0, bound);
    // The texture must also be gone from its slot after End, although the test and its image are
    // not finished with.
    EXPECT_EQ(bound, nullptr);
}

TEST(EffectTest, CompilerMessagesGiveFileLineAndCause) {
    Device& device = kvt_test::SharedDevice();
    const char* broken = "float4 g_v;\n"
                         "vertexshader VS {% void main() { gl_Position = kvtPosition; } %}\n"
                         "pixelshader PS\n"
                         "{%\n"
                         "void main() { kvtColor = undeclaredThing; }\n"
                         "%}\n"
                         "technique T { pass P { VertexShader = VS; PixelShader = PS; } }\n";
    std::unique_ptr<Effect> effect;
    std::string messages;
    EXPECT_EQ(Effect::CreateFromText(device, broken, "shaders/broken.fx", 0, effect, &messages),
              E_FAIL);
    EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(messages.rfind("shaders/broken.fx(5):", 0), 0u) << messages;
    EXPECT_NE(messages.find("undeclaredThing"), std::string::npos) << messages;

    // A file that cannot be opened gives the same E_FAIL as a failed compile; the message tells
    // the two apart.
    EXPECT_EQ(Effect::CreateFromFile(device, "/nonexistent/x.fx", 0, effect, &messages), E_FAIL);
    EXPECT_NE(messages.find("cannot open"), std::string::npos);
}

// Every effect file the production ships builds on the device's profile: the same text is GLSL
// 3.30 on the desktop and GLSL ES 3.00 on WebGL 2, which allows no implicit conversions.
TEST(EffectTest, EveryShippedEffectFileBuilds) {
    Device& device = kvt_test::SharedDevice();
    int files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(KVT_SOURCE_DIR) / "shaders")) {
        if (entry.path().extension() != ".fx") {
            continue;
        }
        ++files;
        std::unique_ptr<Effect> effect;
        std::string messages;
        // EXPECT lets the loop go on, so one failing file does not hide the others. The messages
        // must be empty even on success, so a warning reported there fails the test too.
        EXPECT_EQ(Effect::CreateFromFile(device, entry.path().string(), 0, effect, &messages), S_OK)
            << entry.path() << ": " << messages;
        EXPECT_EQ(messages, "") << entry.path();
    }
    // The 19 effects counted in EffectSourceTest and fxPostProcessing.fx make 20.
    EXPECT_GE(files, 20);
}

// A file compiled again takes the values the program gave the older effect's parameters where
// name, type and size match; parameters left at their defaults take the new file's defaults.
TEST(EffectTest, KeepValuesOfTakesTheProgramsValuesWhereNameAndSizeMatch) {
    Device& device = kvt_test::SharedDevice();
    std::unique_ptr<Effect> older;
    ASSERT_EQ(Effect::CreateFromText(device, kFill, "fill.fx", 0, older, nullptr), S_OK);
    ASSERT_EQ(older->SetVector(older->GetParameterByName("g_vColor"), Vector4{0, 0, 1, 1}), S_OK);
    const float weights[4] = {9, 8, 7, 6};
    ASSERT_EQ(older->SetFloatArray(older->GetParameterByName("g_afWeights"), weights, 4), S_OK);

    // The colour keeps its shape; the offsets get a new default; the weights grow to five.
    std::string edited = kFill;
    // The numbers 20 and 14 are the lengths of the texts searched for. If kFill changes so that a
    // search finds nothing, find returns npos and replace throws, so these lines have to follow
    // such a change.
    edited.replace(edited.find("{ 1, 2, 3, 4, 5, 6 }"), 20, "{ 6, 5, 4, 3, 2, 1 }");
    edited.replace(edited.find("g_afWeights[4]"), 14, "g_afWeights[5]");
    std::unique_ptr<Effect> fresh;
    ASSERT_EQ(Effect::CreateFromText(device, edited, "fill.fx", 0, fresh, nullptr), S_OK);
    fresh->KeepValuesOf(*older);

    Vector4 colour{};
    ASSERT_EQ(fresh->GetVector(fresh->GetParameterByName("g_vColor"), colour), S_OK);
    // The blue set on the older effect wins over the red default in the new text.
    EXPECT_EQ(colour.x, 0.0f);
    EXPECT_EQ(colour.z, 1.0f);
    float offsets[6] = {};
    ASSERT_EQ(fresh->GetFloatArray(fresh->GetParameterByName("g_avOffsets"), offsets, 6), S_OK);
    // Name, type and size match here too, but the program never set the offsets, so the new
    // default stands and the old 1 to 6 is not taken.
    EXPECT_EQ(offsets[0], 6.0f);
    EXPECT_EQ(offsets[5], 1.0f);
    // Filled with ones so that the zeros must come from the effect. The array went from 4 to 5
    // elements, so none of 9, 8, 7, 6 is taken over, not even for the first four.
    float grown[5] = {1, 1, 1, 1, 1};
    ASSERT_EQ(fresh->GetFloatArray(fresh->GetParameterByName("g_afWeights"), grown, 5), S_OK);
    for (float value : grown) {
        EXPECT_EQ(value, 0.0f);
    }
}

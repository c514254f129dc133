/*
 * Checks how ParseEffectSource turns effect text into an EffectSource, with no device involved.
 * Small texts written here cover what is accepted and how faults are worded; effect files from the
 * shaders folder then cover cut files and the conventions the files share. On a fault the parser
 * returns false and gives a message of the form file(line): error: cause, and the tests compare
 * the start of it. Each parse gets a fresh EffectSource and error string, so nothing carries over
 * between cases. The build has to define KVT_SOURCE_DIR as the folder that holds shaders.
 */
#include "Platform/Effects/EffectSource.h"
#include "Platform/GL/DeviceConstants.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Platform;

namespace {

const char* const kSample = R"(// a comment
float4 g_vAmount = { 0.5, 1, 2, 3 };
float2 g_avPixels[2] = { -1, 0, 1, 0 };
float2 g_avTexels[2] < string ConvertPixelsToTexels = "g_avPixels"; >;
texture g_txSrc { MinFilter = Point; AddressU = Wrap; };
/* a block
   comment */
vertexshader VS
{%
void main() { gl_Position = kvtClipFromPixels(kvtPosition); }
%}
pixelshader PS {% void main() { kvtColor = vec4(1.0); } %}
technique PostProcess < int nRenderTarget = 2; string Parameter0 = "g_vAmount"; int Parameter0Size = 1; >
{
    pass P0 < float fScaleX = 0.25; float fScaleY = 0.25; >
    {
        VertexShader = VS;
        PixelShader = PS;
        ZEnable = false;
        SrcBlend = SrcAlpha;
        CullMode = None;
    }
}
)";

} // namespace

TEST(EffectSourceTest, ReadsParametersShadersTechniquesAndAnnotations) {
    EffectSource source;
    std::string error;
    ASSERT_TRUE(ParseEffectSource(kSample, "sample.fx", source, error)) << error;
    ASSERT_EQ(source.parameters.size(), 4u);
    EXPECT_EQ(source.parameters[0].name, "g_vAmount");
    EXPECT_EQ(source.parameters[0].defaults, (std::vector<float>{0.5f, 1, 2, 3}));
    // The suffix [2] gives the elements and the 2 of float2 the columns, so this parameter holds 2
    // x 2 = 4 floats.
    EXPECT_EQ(source.parameters[1].elements, 2u);
    EXPECT_EQ(source.parameters[1].columns, 2u);
    EXPECT_EQ(source.parameters[2].annotations[0].text, "g_avPixels");
    // The sample writes no default for g_avTexels; it gets a zero for each of its 2 x 2 floats,
    // not an empty list.
    EXPECT_EQ(source.parameters[2].defaults, std::vector<float>(4, 0.0f));
    // The parser already turns the names in the texture's block into device constants, so Point
    // and Wrap are compared as values, not as text.
    ASSERT_EQ(source.parameters[3].samplerStates.size(), 2u);
    EXPECT_EQ(source.parameters[3].samplerStates[0].state, SamplerState::MinFilter);
    EXPECT_EQ(source.parameters[3].samplerStates[0].value, TextureFilter::Point);
    EXPECT_EQ(source.parameters[3].samplerStates[1].value, TextureAddress::Wrap);

    ASSERT_EQ(source.shaders.size(), 2u);
    // The body starts on the line of "{%", so compiler lines are the file's.
    EXPECT_EQ(source.shaders[0].bodyLine, 9);
    ASSERT_EQ(source.techniques.size(), 1u);
    const EffectTechniqueSource& technique = source.techniques[0];
    ASSERT_EQ(technique.annotations.size(), 3u);
    // An annotation's value is found in the member that fits its type: ints for nRenderTarget,
    // text for Parameter0, floats for fScaleX.
    EXPECT_EQ(technique.annotations[0].ints[0], 2);
    EXPECT_EQ(technique.annotations[1].text, "g_vAmount");
    ASSERT_EQ(technique.passes.size(), 1u);
    EXPECT_FLOAT_EQ(technique.passes[0].annotations[0].floats[0], 0.25f);
    // The pass has five assignments, but VertexShader and PixelShader do not count as render
    // states. That leaves ZEnable, SrcBlend and CullMode, in the order written.
    ASSERT_EQ(technique.passes[0].renderStates.size(), 3u);
    EXPECT_EQ(technique.passes[0].renderStates[1].state, RenderState::SrcBlend);
    EXPECT_EQ(technique.passes[0].renderStates[1].value, Blend::SrcAlpha);
    EXPECT_EQ(technique.passes[0].renderStates[2].value, Cull::None);
}

// Each broken text must fail with the file, the line of the fault and a cause that names it.
TEST(EffectSourceTest, ReportsFileLineAndCause) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"float4 a = { 1, 2 };", "bad.fx(1): error: 'a' needs 4 values, 2 given"},
        {"float a;\nfloat a;", "bad.fx(2): error: parameter 'a' declared twice"},
        {"float a[0];", "bad.fx(1): error: array size of 'a' must be 1 to 256"},
        {"float a[100000];", "bad.fx(1): error: array size of 'a' must be 1 to 256"},
        {"\n\nvertexshader V {% void main() {}", "bad.fx(3): error: shader body not closed"},
        {"technique T { pass P { VertexShader = V; PixelShader = P; } }",
         "bad.fx(1): error: pass 'P' names the unknown shader 'V'"},
        {"technique T\n{\n}", "bad.fx(1): error: technique 'T' has no pass"},
        {"pixelshader P {% %}\nvertexshader V {% %}\ntechnique T {\n pass A {\n  VertexShader = "
         "V;\n"
         "  PixelShader = P;\n  Shininess = 3;\n }\n}",
         "bad.fx(7): error: unknown render state 'Shininess'"},
        {"float a <\n int x = 1;\n int x = 2; >;", "bad.fx(3): error: annotation 'x' given twice"},
        {"float a < string s = 3; >;", "bad.fx(1): error: annotation 's' needs a quoted string"},
        {"texture t = 1;", "bad.fx(1): error: a texture has no default value"},
        {"float a = 1.2.3;", "bad.fx(1): error: malformed number '1.2.3'"},
        {"/* never closed", "bad.fx(1): error: unterminated comment"},
        {"float a\n", "bad.fx(2): error: expected ';', found 'end of file'"},
        {"float kvtThing;", "bad.fx(1): error: parameter names may not start with 'kvt'"},
        {"@", "bad.fx(1): error: unexpected character '@'"},
    };
    for (const auto& c : cases) {
        EffectSource source;
        std::string error;
        EXPECT_FALSE(ParseEffectSource(c.text, "bad.fx", source, error)) << c.text;
        // With position 0, rfind can match only at the very start, so the expected text is a
        // prefix and the message may go on after it.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "text: " << c.text << "\nerror: " << error;
        // Declarations read before the fault must not be left behind: when 'a' is declared twice
        // the first one is good, yet parameters has to be empty.
        EXPECT_TRUE(source.parameters.empty() && source.techniques.empty());
    }
}

// A default or an annotation the declared type cannot hold is refused where it is written.
TEST(EffectSourceTest, ValuesMustFitTheirDeclaredType) {
    // Completes each text to a whole effect, so the value is its only fault. It is added behind
    // the text and begins with a newline, which keeps the expected line numbers at 1 and 2.
    const std::string technique = "\nvertexshader V {% %}\npixelshader P {% %}\n"
                                  "technique T { pass A { VertexShader = V; PixelShader = P; } }\n";
    // The values lie outside their types: the largest float is about 3.4e38, and an int runs from
    // -2147483648 to 2147483647. A fraction is refused for an int, not rounded, and annotations
    // are held to the same ranges as defaults.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"float f = 1e39;", "bad.fx(1): error: '1e39' is out of the range of a float ('f')"},
        {"float2 f = { 1,\n -1e39 };", "bad.fx(2): error: '-1e39' is out of the range of a float"},
        {"int i = 3000000000;",
         "bad.fx(1): error: '3000000000' is not a whole number in the range"},
        {"int i = 2.7;", "bad.fx(1): error: '2.7' is not a whole number in the range of an int"},
        {"int i = -2147483649;", "bad.fx(1): error: '-2147483649' is not a whole number"},
        {"bool b = 5;", "bad.fx(1): error: '5' is not a bool (true, false, 1 or 0) ('b')"},
        {"bool b = 0.5;", "bad.fx(1): error: '0.5' is not a bool"},
        {"float a < int n = 1.5; >;", "bad.fx(1): error: '1.5' is not a whole number"},
        {"float a < float x = 1e40; >;", "bad.fx(1): error: '1e40' is out of the range of a float"},
    };
    for (const auto& c : cases) {
        EffectSource source;
        std::string error;
        EXPECT_FALSE(ParseEffectSource(c.text + technique, "bad.fx", source, error)) << c.text;
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "text: " << c.text << "\nerror: " << error;
    }
    // What the types hold is taken as written.
    EffectSource source;
    std::string error;
    // An int may be written as 2.0 because the value is whole, and a bool as a word or as 0 or 1.
    ASSERT_TRUE(ParseEffectSource("float f = 3.4e38; int i = -2147483648; int j = 2.0;\n"
                                  "bool b = true; bool c = 0;" +
                                      technique,
                                  "good.fx", source, error))
        << error;
    EXPECT_EQ(source.parameters[0].defaults[0], 3.4e38f);
    // Defaults are kept as floats whatever the declared type. This one is a power of two, so a
    // float holds it exactly.
    EXPECT_EQ(source.parameters[1].defaults[0], -2147483648.0f);
    EXPECT_EQ(source.parameters[2].defaults[0], 2.0f);
    EXPECT_EQ(source.parameters[3].defaults[0], 1.0f);
}

// A file cut short is refused, wherever the cut falls, with the file and a line.
TEST(EffectSourceTest, AFileCutShortIsRefused) {
    const std::filesystem::path path =
        std::filesystem::path(KVT_SOURCE_DIR) / "shaders" / "postNormalMap.fx";
    std::ifstream file(path);
    std::stringstream whole;
    whole << file.rdbuf();
    const std::string text = whole.str();
    // A file that could not be opened gives an empty text, and this stops the test before it cuts
    // up nothing.
    ASSERT_GT(text.size(), 200u);
    for (int eighth = 1; eighth < 8; ++eighth) {
        EffectSource source;
        std::string error;
        // Multiplying before dividing spreads the cuts evenly: 1000 characters are cut at 125, 250
        // and so on up to 875. The loop ends at seven eighths, so the whole text is never tried
        // here.
        const std::string cut = text.substr(0, text.size() * eighth / 8);
        EXPECT_FALSE(ParseEffectSource(cut, "postNormalMap.fx", source, error)) << eighth;
        // What a cut breaks depends on where it lands in the file, so only the shape of the
        // message is checked, not its line or cause.
        EXPECT_EQ(error.rfind("postNormalMap.fx(", 0), 0u) << error;
        EXPECT_NE(error.find("): error: "), std::string::npos) << error;
    }
    // Shaders but no technique: nothing to draw with.
    EffectSource source;
    std::string error;
    EXPECT_FALSE(ParseEffectSource("float a;\npixelshader P {% %}\n", "half.fx", source, error));
    EXPECT_EQ(error.rfind("half.fx(3): error: no technique", 0), 0u) << error;
}

// The chain's effect files follow the protocol the chain reads.
TEST(EffectSourceTest, ShippedEffectFilesParseAndFollowTheProtocol) {
    const std::filesystem::path folder = std::filesystem::path(KVT_SOURCE_DIR) / "shaders";
    int effects = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".fx") {
            continue;
        }
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        EffectSource source;
        std::string error;
        // ASSERT ends the whole test at the first file that fails to parse; the files after it go
        // unchecked in that run.
        ASSERT_TRUE(ParseEffectSource(text.str(), entry.path().string(), source, error)) << error;
        const std::string name = entry.path().filename().string();
        if (name == "fxPostProcessing.fx") {
            // The copy, and the end of the glow list drawn in the same pass.
            ASSERT_EQ(source.techniques.size(), 2u);
            EXPECT_EQ(source.techniques[0].name, "RenderNoLight");
            EXPECT_EQ(source.techniques[1].name, "RenderGlow");
            EXPECT_EQ(source.parameters[0].name, "g_txScene");
            continue;
        }
        ++effects;
        ASSERT_EQ(source.techniques.size(), 1u) << name;
        const EffectTechniqueSource& technique = source.techniques[0];
        EXPECT_EQ(technique.name, "PostProcess") << name;
        for (const EffectAnnotation& annotation : technique.annotations) {
            // The annotation refers to a parameter by its name as text, so this search catches a
            // parameter renamed without its annotation.
            if (annotation.name == "Parameter0" || annotation.name == "Parameter1") {
                bool named = false;
                for (const EffectParameterSource& p : source.parameters) {
                    named = named || p.name == annotation.text;
                }
                EXPECT_TRUE(named) << name << " names the missing parameter " << annotation.text;
            }
        }
        for (const EffectParameterSource& parameter : source.parameters) {
            for (const EffectAnnotation& annotation : parameter.annotations) {
                // The annotation's text names another parameter, which must have two columns and
                // as many elements as the one carrying the annotation, so that entries pair one to
                // one. In the sample above, g_avTexels[2] names g_avPixels[2].
                if (annotation.name != "ConvertPixelsToTexels") {
                    continue;
                }
                bool found = false;
                for (const EffectParameterSource& other : source.parameters) {
                    if (other.name == annotation.text) {
                        found = true;
                        EXPECT_EQ(other.columns, 2u) << name;
                        EXPECT_EQ(other.elements, parameter.elements) << name;
                    }
                }
                EXPECT_TRUE(found) << name;
            }
        }
    }
    // The exact count keeps a wrong or empty folder from passing with nothing checked. It leaves
    // out fxPostProcessing.fx and has to change with each other effect file added or removed.
    EXPECT_EQ(effects, 19);
}

#pragma once
// An effect file as written: typed parameters with defaults and annotations, GLSL shader bodies,
// and techniques made of passes with render states. The parser only reads and checks the text;
// Effect.h compiles the result on a device. The format is described in shaders/FORMAT.md.
#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

enum class EffectValueType { Bool, Int, Float, String, Texture };

// One "name = value" of an annotation block.
struct EffectAnnotation {
    std::string name;
    EffectValueType type = EffectValueType::Int;
    // Numbers (bool, int, float) as floats and as ints; the declared type says which is meant.
    std::vector<float> floats;
    std::vector<std::int32_t> ints;
    std::string text;
    int line = 0;
};

// One "State = Value;" of a pass or of a texture's sampler block, already translated into the
// device's numbers.
struct EffectState {
    std::uint32_t state = 0;
    std::uint32_t value = 0;
    int line = 0;
};

struct EffectParameterSource {
    std::string name;
    EffectValueType type = EffectValueType::Float;
    // float4x4: 4 x 4; float3: 1 x 3; float: 1 x 1.
    std::uint32_t rows = 1;
    std::uint32_t columns = 1;
    // 0: not an array.
    std::uint32_t elements = 0;
    // rows * columns * max(elements, 1) values, zero where the file gives none.
    std::vector<float> defaults;
    std::vector<EffectAnnotation> annotations;
    // Textures only: sampler states applied to whichever stage the texture is bound to.
    std::vector<EffectState> samplerStates;
    int line = 0;
};

struct EffectShaderSource {
    enum class Stage { Vertex, Pixel };
    std::string name;
    Stage stage = Stage::Vertex;
    std::string body;
    // Line of the file on which the body starts, so compiler messages point into the file.
    int bodyLine = 0;
    int line = 0;
};

struct EffectPassSource {
    std::string name;
    std::vector<EffectAnnotation> annotations;
    std::string vertexShader;
    std::string pixelShader;
    std::vector<EffectState> renderStates;
    int line = 0;
};

struct EffectTechniqueSource {
    std::string name;
    std::vector<EffectAnnotation> annotations;
    std::vector<EffectPassSource> passes;
    int line = 0;
};

struct EffectSource {
    std::vector<EffectParameterSource> parameters;
    std::vector<EffectShaderSource> shaders;
    std::vector<EffectTechniqueSource> techniques;
};

// Parses text; on failure returns false and sets error to "sourceName(line): error: cause".
bool ParseEffectSource(const std::string& text, const std::string& sourceName, EffectSource& out,
                       std::string& error);

// GLSL spelling of a parameter's type ("vec4", "mat4", "sampler2D", ...).
const char* GlslTypeName(const EffectParameterSource& parameter);

} // namespace Platform

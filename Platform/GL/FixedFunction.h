#pragma once
// The fixed-function pipeline of the original device, emulated by GLSL programs generated from
// the state that affects shading and cached by that state. Internal to the platform layer.
#include "Platform/GL/GLApi.h"
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace Platform {

class GLState;

// Everything the generated code depends on; plain bytes so that it hashes and compares as memory.
struct FixedFunctionKey {
    struct Stage {
        std::uint8_t colorOp, colorArg0, colorArg1, colorArg2;
        std::uint8_t alphaOp, alphaArg0, alphaArg1, alphaArg2;
        std::uint8_t resultTemp;     // writes the temporary register instead of the current colour
        std::uint8_t texSet;         // coordinate set read by the stage
        std::uint8_t texGen;         // 0 pass-through, 1 normal, 2 position, 3 reflection vector
        std::uint8_t transformCount; // 0: no texture transform, else 1 to 4 components kept
        std::uint8_t projected;
        std::uint8_t pad[3];
    };
    std::uint8_t pretransformed, hasNormal, hasDiffuse, hasSpecular;
    std::uint8_t texSetDims[8]; // 0 absent, else 1 to 4 floats
    std::uint8_t lighting, specularEnable, localViewer, colorVertex, normalizeNormals;
    std::uint8_t diffuseSource, specularSource, ambientSource, emissiveSource;
    std::uint8_t lightCount;
    std::uint8_t lightTypes[8]; // of the enabled lights, in index order
    std::uint8_t fogEnable, fogVertexMode, fogTableMode, rangeFog;
    std::uint8_t alphaFunc; // 0: no alpha test
    std::uint8_t stageCount;
    std::uint8_t targetCount; // colour targets bound: 1 to 3
    // 0 for the desktop profile; for the WebGL 2 profile WebGl2Program, plus the inputs that
    // arrive in B, G, R, A order and are swapped back in the program.
    std::uint8_t webGl2;
    Stage stages[8];

    bool operator==(const FixedFunctionKey& other) const;
};

constexpr std::uint8_t WebGl2Program = 1;
constexpr std::uint8_t WebGl2BgraDiffuse = 2;
constexpr std::uint8_t WebGl2BgraSpecular = 4;

struct FixedFunctionKeyHash {
    std::size_t operator()(const FixedFunctionKey& key) const;
};

// Groups of uniforms that change together; a program uploads a group when its version moved.
enum UniformGroup {
    GroupTransform,
    GroupViewport,
    GroupMaterial,
    GroupLights,
    GroupFog,
    GroupFactor,
    GroupTexMatrix,
    GroupCount
};

// A linked program with the locations of the uniforms the device feeds. Programs of effect files
// use the same record with only the viewport group's locations.
struct ShaderProgram {
    GLuint program = 0;
    // The vertex stage, kept while the program lives: the benchmark's floor links a stand-in
    // program from it, and the browser's GL has no name left for a shader deleted while attached.
    GLuint vertexShader = 0;
    bool owned = true;
    GLint worldView = -1, worldViewProj = -1, normalMatrix = -1;
    GLint clipAdjust = -1, pixel = -1, depth = -1;
    GLint matDiffuse = -1, matAmbient = -1, matSpecular = -1, matEmissive = -1, matPower = -1;
    GLint globalAmbient = -1;
    GLint lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1, lightPosition = -1,
          lightDirection = -1, lightAttenuation = -1, lightSpot = -1;
    GLint fogColor = -1, fogParams = -1, textureFactor = -1, alphaRef = -1, texMatrix = -1;
    GLint pointSize = -1;
    std::array<std::uint64_t, GroupCount> versions{};

    ~ShaderProgram();
    void FindLocations(const char* prefix);
};

std::string GenerateVertexShader(const FixedFunctionKey& key);
std::string GenerateFragmentShader(const FixedFunctionKey& key);
// Compiles and links; 0 (and a message) on failure. The vertex shader is kept for the caller,
// who deletes it with the program (`ShaderProgram` does).
GLuint BuildProgram(const std::string& vertexSource, const std::string& fragmentSource,
                    std::string& log, GLuint& vertexShader);

class FixedFunctionCache {
public:
    // The program for a key, generating it on a miss; null if it cannot be built.
    ShaderProgram* Get(const FixedFunctionKey& key, GLState& state);
    void Clear() { m_programs.clear(); }
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;

private:
    std::unordered_map<FixedFunctionKey, std::unique_ptr<ShaderProgram>, FixedFunctionKeyHash>
        m_programs;
};

} // namespace Platform

/*
 * Turns a description of fixed-function render state into a GLSL program and keeps the result, so
 * that each distinct state is built once. FixedFunctionCache::Get looks the key up byte for byte;
 * on a miss it generates both shader texts, compiles and links them, resolves the uniforms and
 * ties the samplers to texture units. What the key holds is baked into the text as chosen code,
 * while matrices, colours and fog distances stay uniforms and need no new program. The two
 * generators agree by variable names alone (vDiffuse, vFog, vTex0 and so on), so a change to one
 * side's interface must be made on the other. The building and deleting code needs a current GL
 * context.
 */
#include "Platform/GL/FixedFunction.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/GLProfile.h"
#include "Platform/GL/GLState.h"

namespace Platform {

// The whole object is compared, including stages past stageCount and any padding. A key must
// therefore be filled from zeroed storage: stray bytes would make two equal states differ and
// build the same program again.
bool FixedFunctionKey::operator==(const FixedFunctionKey& other) const {
    return std::memcmp(this, &other, sizeof(FixedFunctionKey)) == 0;
}

// Mixes in the same bytes that operator== compares, so equal keys get equal hashes. The
// multiplication wraps at 64 bits by design of unsigned arithmetic.
std::size_t FixedFunctionKeyHash::operator()(const FixedFunctionKey& key) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
    std::uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < sizeof(FixedFunctionKey); ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

// The program goes only if this object owns it, but the vertex shader goes in either case, since
// BuildProgram hands that one over to its caller.
ShaderProgram::~ShaderProgram() {
    if (owned && program != 0) {
        glDeleteProgram(program);
    }
    if (vertexShader != 0) {
        glDeleteShader(vertexShader);
    }
}

// Joins prefix and name, so "u" and "WorldView" look up uWorldView; the result must fit 63
// characters. The program has to be linked and stored first. A uniform the linker dropped yields
// -1, which GL's uniform calls ignore, so programs without lights or fog need no special case. For
// an array the bare name gives the location of element 0.
void ShaderProgram::FindLocations(const char* prefix) {
    auto find = [&](const char* name) {
        char full[64];
        std::snprintf(full, sizeof(full), "%s%s", prefix, name);
        return glGetUniformLocation(program, full);
    };
    worldView = find("WorldView");
    worldViewProj = find("WorldViewProj");
    normalMatrix = find("NormalMatrix");
    clipAdjust = find("ClipAdjust");
    pixel = find("Pixel");
    depth = find("Depth");
    matDiffuse = find("MatDiffuse");
    matAmbient = find("MatAmbient");
    matSpecular = find("MatSpecular");
    matEmissive = find("MatEmissive");
    matPower = find("MatPower");
    globalAmbient = find("GlobalAmbient");
    lightDiffuse = find("LightDiffuse");
    lightSpecular = find("LightSpecular");
    lightAmbient = find("LightAmbient");
    lightPosition = find("LightPosition");
    lightDirection = find("LightDirection");
    lightAttenuation = find("LightAttenuation");
    lightSpot = find("LightSpot");
    fogColor = find("FogColor");
    fogParams = find("FogParams");
    textureFactor = find("TextureFactor");
    alphaRef = find("AlphaRef");
    texMatrix = find("TexMatrix");
    pointSize = find("PointSize");
    versions.fill(~0ull);
}

namespace {

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// the arguments against the format string.
void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
    // One call adds at most 511 characters and vsnprintf cuts the rest silently, which would leave
    // broken GLSL. Long fixed text has to be added with += or split over several calls.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    out += buffer;
}

// A material colour taken from the vertex when the state asks for it and the vertex has it.
std::string MaterialSource(const FixedFunctionKey& key, std::uint8_t source, const char* material) {
    if (key.colorVertex) {
        if (source == MaterialSource::Color1 && key.hasDiffuse) {
            return "aDiffuse";
        }
        if (source == MaterialSource::Color2 && key.hasSpecular) {
            return "aSpecular";
        }
    }
    return material;
}

// Returns a vec4 expression for the stage's coordinates. N, P and reflection are variables of the
// generated main, so they must be declared before this text is used; reflection exists only when
// some stage has texGen 3.
std::string TexCoordInput(const FixedFunctionKey& key, const FixedFunctionKey::Stage& stage) {
    switch (stage.texGen) {
        case 1:
            return "vec4(N, 1.0)";
        case 2:
            return "vec4(P, 1.0)";
        case 3:
            return "vec4(reflection, 1.0)";
        default:
            break;
    }
    char name[16];
    std::snprintf(name, sizeof(name), "aTex%u", stage.texSet);
    // Without a transform the attribute goes through as GL delivers it. With one, the padding
    // matters: two elements (0.25, 0.5) enter as (0.25, 0.5, 1, 0), so the matrix's third vector
    // acts as an offset.
    if (stage.transformCount == 0) {
        return name;
    }
    // Coordinates fed to a texture transform are padded with 1 after the last given element.
    switch (key.texSetDims[stage.texSet]) {
        case 1:
            return std::string("vec4(") + name + ".x, 1.0, 0.0, 0.0)";
        case 2:
            return std::string("vec4(") + name + ".xy, 1.0, 0.0)";
        case 3:
            return std::string("vec4(") + name + ".xyz, 1.0)";
        case 4:
            return name;
        default:
            return "vec4(0.0, 0.0, 0.0, 1.0)";
    }
}

// Writes the lighting part of main and sets vDiffuse and vSpecular. It relies on P and N being
// declared already, both in view space. The loop is unrolled into the text, and entry i of
// lightTypes must describe the light stored at index i of the uniform arrays. Each light sits in
// its own braces so that names such as L and d can repeat.
void GenerateLighting(const FixedFunctionKey& key, std::string& vs) {
    const std::string diffuse = MaterialSource(key, key.diffuseSource, "uMatDiffuse");
    const std::string ambient = MaterialSource(key, key.ambientSource, "uMatAmbient");
    const std::string specular = MaterialSource(key, key.specularSource, "uMatSpecular");
    const std::string emissive = MaterialSource(key, key.emissiveSource, "uMatEmissive");
    vs += "    vec3 lightAmbient = vec3(0.0);\n    vec3 lightDiffuse = vec3(0.0);\n"
          "    vec3 lightSpecular = vec3(0.0);\n";
    for (unsigned int i = 0; i < key.lightCount; ++i) {
        const unsigned int type = key.lightTypes[i];
        vs += "    {\n        vec3 L;\n        float atten = 1.0;\n        float spot = 1.0;\n";
        if (type == LightType::Directional) {
            // L points from the surface to the light, hence the minus. The direction is used as it
            // comes, so it must be a unit vector in view space.
            Append(vs, "        L = -uLightDirection[%u];\n", i);
        } else {
            // a.x, a.y and a.z weigh the constant, linear and squared distance, and a.w is the
            // range. With a = (1, 0, 0.01, 50), a distance of 10 gives 1 / (1 + 1) = 0.5 and a
            // distance of 60 gives 0. A vertex exactly at the light gets a zero L instead of a
            // division by zero.
            Append(
                vs,
                "        vec3 toLight = uLightPosition[%u] - P;\n"
                "        float d = length(toLight);\n"
                "        L = d > 0.0 ? toLight / d : vec3(0.0);\n"
                "        vec4 a = uLightAttenuation[%u];\n"
                "        float denominator = a.x + a.y * d + a.z * d * d;\n"
                "        atten = d > a.w ? 0.0 : (denominator > 0.0 ? 1.0 / denominator : 1.0);\n",
                i, i);
            if (type == LightType::Spot) {
                // Cosines are compared, not angles: s.x bounds the inner cone, s.y the outer, and
                // s.z is the falloff exponent. With s = (0.9, 0.5, 1), rho 0.95 keeps full light,
                // rho 0.7 gives 0.2 / 0.4 = 0.5, and rho 0.5 gives none. The 1e-6 keeps the
                // division defined when both cones are equal.
                Append(
                    vs,
                    "        vec4 s = uLightSpot[%u];\n"
                    "        float rho = dot(-L, uLightDirection[%u]);\n"
                    "        if (rho <= s.y) spot = 0.0;\n"
                    "        else if (rho <= s.x) spot = pow((rho - s.y) / max(s.x - s.y, 1e-6), "
                    "s.z);\n",
                    i, i);
            }
        }
        // Ambient light takes attenuation and cone but not the angle, so a vertex without a normal
        // (N is zero) still receives it, while its diffuse share is 0.
        Append(vs,
               "        float factor = atten * spot;\n"
               "        float NdotL = max(dot(N, L), 0.0);\n"
               "        lightAmbient += uLightAmbient[%u].rgb * factor;\n"
               "        lightDiffuse += uLightDiffuse[%u].rgb * NdotL * factor;\n",
               i, i);
        // Surfaces turned away from the light get no highlight even if H lies near N. A power of 0
        // is handled apart because GLSL leaves pow(0, 0) undefined.
        if (key.specularEnable) {
            Append(vs,
                   "        vec3 toEye = %s;\n"
                   "        vec3 H = normalize(toEye + L);\n"
                   "        float NdotH = max(dot(N, H), 0.0);\n"
                   "        if (NdotL > 0.0) lightSpecular += uLightSpecular[%u].rgb * "
                   "(uMatPower > 0.0 ? pow(NdotH, uMatPower) : 1.0) * factor;\n",
                   key.localViewer ? "length(P) > 0.0 ? -normalize(P) : vec3(0.0, 0.0, -1.0)"
                                   : "vec3(0.0, 0.0, 1.0)",
                   i);
        }
        vs += "    }\n";
    }
    // The sum is clamped once, at the end. Emissive 0.1, ambient 0.5 * (0.2 + 0.4) and diffuse 0.8
    // * 1.0 make 1.2, stored as 1.0. Alpha comes from the diffuse source alone; lights do not
    // change it.
    Append(vs,
           "    vec4 Cd = %s;\n"
           "    vDiffuse = vec4(clamp(%s.rgb + %s.rgb * (uGlobalAmbient.rgb + lightAmbient) + "
           "Cd.rgb * lightDiffuse, 0.0, 1.0), clamp(Cd.a, 0.0, 1.0));\n",
           diffuse.c_str(), emissive.c_str(), ambient.c_str());
    Append(vs, "    vec4 Cs = %s;\n", specular.c_str());
    vs += "    vSpecular = vec4(clamp(Cs.rgb * lightSpecular, 0.0, 1.0), clamp(Cs.a, 0.0, 1.0));\n";
}

// The expression reads a variable d that the caller must have declared, in either shader. 1 means
// no fog and 0 full fog; clamping is left to the caller. In linear mode uFogParams.y is the end
// distance and w one over the fog's length: from 10 to 50, d = 30 gives (50 - 30) * 0.025 = 0.5.
const char* FogFactor(unsigned int mode) {
    switch (mode) {
        case FogMode::Linear:
            return "(uFogParams.y - d) * uFogParams.w";
        case FogMode::Exp:
            return "exp(-d * uFogParams.z)";
        case FogMode::Exp2:
            return "exp(-(d * uFogParams.z) * (d * uFogParams.z))";
        default:
            return "1.0";
    }
}

const char* ShaderHeaderOf(const FixedFunctionKey& key) {
    // webGl2 serves as a switch and as a set of bits: any nonzero value selects this header, and
    // single bits tell which colours arrive swapped.
    return GLProfile::ShaderHeaderFor(key.webGl2 != 0);
}

} // namespace

std::string GenerateVertexShader(const FixedFunctionKey& key) {
    std::string vs;
    vs.reserve(8192);
    // GLSL accepts a version line only ahead of other code, so the header must come before any
    // declaration.
    vs += ShaderHeaderOf(key);
    vs += "layout(location = 0) in vec4 aPosition;\n"
          "layout(location = 1) in vec3 aNormal;\n";
    // WebGL 2 takes no B, G, R, A colours: they come in swapped and are swapped back.
    if (key.webGl2 & WebGl2BgraDiffuse) {
        // The macro lets the rest of the generator write aDiffuse whichever way the bytes arrive.
        // An attribute read as (b, g, r, a) becomes (r, g, b, a).
        vs += "layout(location = 2) in vec4 aDiffuseBgra;\n#define aDiffuse (aDiffuseBgra.bgra)\n";
    } else {
        vs += "layout(location = 2) in vec4 aDiffuse;\n";
    }
    if (key.webGl2 & WebGl2BgraSpecular) {
        vs += "layout(location = 3) in vec4 aSpecularBgra;\n"
              "#define aSpecular (aSpecularBgra.bgra)\n";
    } else {
        vs += "layout(location = 3) in vec4 aSpecular;\n";
    }
    if (key.webGl2) {
        // The desktop profile sizes points by its raster state, GLSL ES only in the program.
        vs += "uniform float uPointSize;\n";
    }
    // Stage numbers and coordinate sets are independent: stage 0 may read aTex3. So all eight sets
    // are declared, at locations 4 to 11, and the vertex setup must use the same numbers.
    for (unsigned int i = 0; i < 8; ++i) {
        Append(vs, "layout(location = %u) in vec4 aTex%u;\n", 4 + i, i);
    }
    vs += "uniform mat4 uWorldView;\nuniform mat4 uWorldViewProj;\nuniform mat3 uNormalMatrix;\n"
          "uniform vec4 uClipAdjust;\nuniform vec4 uPixel;\nuniform vec2 uDepth;\n"
          "uniform vec4 uMatDiffuse;\nuniform vec4 uMatAmbient;\nuniform vec4 uMatSpecular;\n"
          "uniform vec4 uMatEmissive;\nuniform float uMatPower;\nuniform vec4 uGlobalAmbient;\n"
          "uniform vec4 uFogParams;\nuniform mat4 uTexMatrix[8];\n";
    // GLSL has no arrays of length zero, so without lights the declarations are left out;
    // GenerateLighting's loop then names none of them.
    if (key.lightCount > 0) {
        Append(vs,
               "uniform vec4 uLightDiffuse[%u];\nuniform vec4 uLightSpecular[%u];\n"
               "uniform vec4 uLightAmbient[%u];\nuniform vec3 uLightPosition[%u];\n"
               "uniform vec3 uLightDirection[%u];\nuniform vec4 uLightAttenuation[%u];\n"
               "uniform vec4 uLightSpot[%u];\n",
               key.lightCount, key.lightCount, key.lightCount, key.lightCount, key.lightCount,
               key.lightCount, key.lightCount);
    }
    vs += "out vec4 vDiffuse;\nout vec4 vSpecular;\nout float vFog;\nout vec3 vViewPos;\n"
          "out vec3 vViewNormal;\n";
    for (unsigned int s = 0; s < key.stageCount; ++s) {
        Append(vs, "out vec4 vTex%u;\n", s);
    }
    vs += "void main() {\n";
    if (key.webGl2) {
        vs += "    gl_PointSize = uPointSize;\n";
    }
    // The position is already on the target, so matrices, lighting and vertex fog are skipped.
    // uPixel holds an offset and 2 / size: with offset 0.5 and width 640, x = 319.5 gives 320 * 2
    // / 640 - 1 = 0. Multiplying by w cancels GL's later division yet keeps perspective-correct
    // interpolation; a zero or infinite rhw falls back to w = 1.
    if (key.pretransformed) {
        // Pixels with integer centres and the origin at the top left; z is the final depth.
        vs += "    float rhw = aPosition.w;\n"
              "    float w = (rhw > 1e-30 && !isinf(rhw)) ? 1.0 / rhw : 1.0;\n"
              "    vec2 ndc = (aPosition.xy + uPixel.xy) * uPixel.zw - 1.0;\n"
              "    float z = (aPosition.z - uDepth.x) * uDepth.y * 2.0 - 1.0;\n"
              "    gl_Position = vec4(ndc * w, z * w, w);\n"
              "    vec3 P = vec3(0.0);\n    vec3 N = vec3(0.0);\n";
        Append(vs, "    vDiffuse = %s;\n    vSpecular = %s;\n",
               key.hasDiffuse ? "aDiffuse" : "vec4(1.0)",
               key.hasSpecular ? "aSpecular" : "vec4(0.0)");
        vs += "    vFog = 1.0;\n";
        // Coordinates pass unchanged here: texture matrices and generated coordinates do not apply
        // to pretransformed vertices.
        for (unsigned int s = 0; s < key.stageCount; ++s) {
            Append(vs, "    vTex%u = aTex%u;\n", s, key.stages[s].texSet);
        }
    } else {
        // The device's clip space has y up and z from 0 to w; GL's framebuffer rows here run
        // from the top, so y flips, and the half-pixel shift puts pixel centres on integers.
        vs += "    vec4 pos = aPosition;\n"
              "    vec4 clip = uWorldViewProj * pos;\n"
              "    gl_Position = vec4(clip.x + clip.w * uClipAdjust.x, -clip.y + clip.w * "
              "uClipAdjust.y, 2.0 * clip.z - clip.w, clip.w);\n"
              "    vec3 P = (uWorldView * pos).xyz;\n";
        // A zero normal stands for a missing one, which is why the later normalisations test the
        // length first: normalising a zero vector is undefined.
        vs +=
            key.hasNormal ? "    vec3 N = uNormalMatrix * aNormal;\n" : "    vec3 N = vec3(0.0);\n";
        // When the state does not ask for this, scaling in the normal matrix shows in the
        // lighting: a normal of length 2 doubles NdotL.
        if (key.normalizeNormals) {
            vs += "    if (length(N) > 0.0) N = normalize(N);\n";
        }
        if (key.lighting) {
            GenerateLighting(key, vs);
        } else {
            Append(vs, "    vDiffuse = %s;\n    vSpecular = %s;\n",
                   key.hasDiffuse ? "aDiffuse" : "vec4(1.0)",
                   key.hasSpecular ? "aSpecular" : "vec4(0.0)");
        }
        // A table mode takes precedence over the vertex mode and is worked out per pixel in the
        // fragment shader. This d lives at main's own level and does not clash with the lights' d,
        // which is inside braces.
        if (key.fogEnable && key.fogTableMode == FogMode::None &&
            key.fogVertexMode != FogMode::None) {
            Append(vs, "    float d = %s;\n    vFog = clamp(%s, 0.0, 1.0);\n",
                   key.rangeFog ? "length(P)" : "P.z", FogFactor(key.fogVertexMode));
        } else {
            vs += "    vFog = 1.0;\n";
        }
        bool needReflection = false;
        for (unsigned int s = 0; s < key.stageCount; ++s) {
            needReflection = needReflection || key.stages[s].texGen == 3;
        }
        if (needReflection) {
            // Mirrors the eye vector about the normal, 2(E.N)N - E. The normal is normalised into
            // a copy because normalizeNormals may be off and N itself still goes out as
            // vViewNormal.
            Append(vs,
                   "    vec3 toEye = %s;\n"
                   "    vec3 unitN = length(N) > 0.0 ? normalize(N) : vec3(0.0);\n"
                   "    vec3 reflection = 2.0 * dot(toEye, unitN) * unitN - toEye;\n",
                   key.localViewer ? "length(P) > 0.0 ? -normalize(P) : vec3(0.0, 0.0, -1.0)"
                                   : "vec3(0.0, 0.0, -1.0)");
        }
        for (unsigned int s = 0; s < key.stageCount; ++s) {
            const auto& stage = key.stages[s];
            const std::string input = TexCoordInput(key, stage);
            // The full four-element product is passed on; a projected stage is divided per pixel
            // in the fragment shader, since dividing per vertex would interpolate wrongly.
            if (stage.transformCount > 0) {
                Append(vs, "    vTex%u = uTexMatrix[%u] * %s;\n", s, s, input.c_str());
            } else {
                Append(vs, "    vTex%u = %s;\n", s, input.c_str());
            }
        }
    }
    vs += "    vViewPos = P;\n    vViewNormal = N;\n}\n";
    return vs;
}

namespace {

// The modifiers wrap the selected source in a fixed order, complement before alpha replication.
// Texture with both in stage 1 gives vec4((vec4(1.0) - tex1).a). The result is always a vec4
// expression that Operation can add a swizzle to.
std::string Argument(unsigned int arg, unsigned int stage) {
    std::string base;
    switch (arg & TextureArg::SelectMask) {
        case TextureArg::Diffuse:
            base = "diffuse";
            break;
        case TextureArg::Current:
            base = "current";
            break;
        case TextureArg::Texture:
            base = "tex" + std::to_string(stage);
            break;
        case TextureArg::TFactor:
            base = "uTextureFactor";
            break;
        case TextureArg::Specular:
            base = "specular";
            break;
        case TextureArg::Temp:
            base = "temp";
            break;
        default:
            base = "vec4(0.0)";
            break;
    }
    if (arg & TextureArg::Complement) {
        base = "(vec4(1.0) - " + base + ")";
    }
    if (arg & TextureArg::AlphaReplicate) {
        base = "vec4(" + base + ".a)";
    }
    return base;
}

// One colour or alpha operation; swizzle is ".rgb" or ".a".
std::string Operation(unsigned int op, const std::string& a0, const std::string& a1,
                      const std::string& a2, const char* swizzle, unsigned int stage) {
    // The swizzle is appended to each argument, so one switch serves colour and alpha. Sums come
    // back without outer brackets; the caller must wrap the result, as the clamp in
    // GenerateFragmentShader does.
    auto s = [&](const std::string& arg) { return arg + swizzle; };
    const std::string tex = "tex" + std::to_string(stage);
    switch (op) {
        case TextureOp::SelectArg1:
            return s(a1);
        case TextureOp::SelectArg2:
            return s(a2);
        case TextureOp::Modulate:
            return s(a1) + " * " + s(a2);
        case TextureOp::Modulate2x:
            return "2.0 * " + s(a1) + " * " + s(a2);
        case TextureOp::Modulate4x:
            return "4.0 * " + s(a1) + " * " + s(a2);
        case TextureOp::Add:
            return s(a1) + " + " + s(a2);
        case TextureOp::AddSigned:
            return s(a1) + " + " + s(a2) + " - 0.5";
        case TextureOp::AddSigned2x:
            return "2.0 * (" + s(a1) + " + " + s(a2) + " - 0.5)";
        case TextureOp::Subtract:
            return s(a1) + " - " + s(a2);
        // For inputs from 0 to 1 the result stays in that range: 0.5 and 0.5 give 1.0 - 0.25 =
        // 0.75.
        case TextureOp::AddSmooth:
            return s(a1) + " + " + s(a2) + " - " + s(a1) + " * " + s(a2);
        // In the blends a1 is what a weight of 1 selects, hence the reversed order in mix: a
        // diffuse alpha of 0.25 gives a quarter of a1 and three quarters of a2.
        case TextureOp::BlendDiffuseAlpha:
            return "mix(" + s(a2) + ", " + s(a1) + ", diffuse.a)";
        case TextureOp::BlendTextureAlpha:
            return "mix(" + s(a2) + ", " + s(a1) + ", " + tex + ".a)";
        case TextureOp::BlendFactorAlpha:
            return "mix(" + s(a2) + ", " + s(a1) + ", uTextureFactor.a)";
        case TextureOp::BlendCurrentAlpha:
            return "mix(" + s(a2) + ", " + s(a1) + ", current.a)";
        case TextureOp::MultiplyAdd:
            return s(a0) + " + " + s(a1) + " * " + s(a2);
        case TextureOp::Lerp:
            return "mix(" + s(a2) + ", " + s(a1) + ", " + s(a0) + ")";
        default:
            return s(a1);
    }
}

// Gives the condition for keeping the pixel; the caller negates it for discard. Equality allows
// half an 8-bit step, as interpolated alpha rarely hits the reference exactly: 0.501 against
// 128/255 differs by about 0.001, less than 0.00196, and counts as equal.
const char* AlphaComparison(unsigned int func) {
    switch (func) {
        case CompareFunc::Never:
            return "false";
        case CompareFunc::Less:
            return "current.a < uAlphaRef";
        case CompareFunc::Equal:
            return "abs(current.a - uAlphaRef) < 0.5 / 255.0";
        case CompareFunc::LessEqual:
            return "current.a <= uAlphaRef";
        case CompareFunc::Greater:
            return "current.a > uAlphaRef";
        case CompareFunc::NotEqual:
            return "abs(current.a - uAlphaRef) >= 0.5 / 255.0";
        case CompareFunc::GreaterEqual:
            return "current.a >= uAlphaRef";
        default:
            return "true";
    }
}

} // namespace

// Runs the stages in order over a running colour called current, then adds specular, applies fog,
// tests alpha and writes the targets. The order shows in the picture: specular comes after the
// textures, so they do not darken it, and before fog, so fog covers it.
std::string GenerateFragmentShader(const FixedFunctionKey& key) {
    std::string fs;
    fs.reserve(4096);
    fs += ShaderHeaderOf(key);
    fs += "in vec4 vDiffuse;\nin vec4 vSpecular;\nin float vFog;\nin vec3 vViewPos;\n"
          "in vec3 vViewNormal;\n"
          "uniform vec4 uTextureFactor;\nuniform vec4 uFogColor;\nuniform vec4 uFogParams;\n"
          "uniform float uAlphaRef;\n"
          "layout(location = 0) out vec4 oColor0;\n";
    // Normals and positions are written only where targets receive them: otherwise they are
    // carried per vertex and interpolated per pixel for nothing.
    if (key.targetCount > 1) {
        fs += "layout(location = 1) out vec4 oColor1;\n";
    }
    if (key.targetCount > 2) {
        fs += "layout(location = 2) out vec4 oColor2;\n";
    }
    for (unsigned int s = 0; s < key.stageCount; ++s) {
        Append(fs, "in vec4 vTex%u;\nuniform sampler2D uTex%u;\n", s, s);
    }
    fs += "void main() {\n"
          "    vec4 diffuse = vDiffuse;\n    vec4 specular = vSpecular;\n"
          "    vec4 current = diffuse;\n    vec4 temp = vec4(0.0);\n";
    for (unsigned int s = 0; s < key.stageCount; ++s) {
        const auto& stage = key.stages[s];
        if (stage.projected && stage.transformCount > 1) {
            // The divisor is the last element the transform produces: a count of 3 picks z and 4
            // picks w. The count must not exceed 4, the length of the string.
            const char last = "xyzw"[stage.transformCount - 1];
            Append(fs, "    vec4 tex%u = texture(uTex%u, vTex%u.xy / vTex%u.%c);\n", s, s, s, s,
                   last);
        } else {
            Append(fs, "    vec4 tex%u = texture(uTex%u, vTex%u.xy);\n", s, s, s);
        }
        const std::string c0 = Argument(stage.colorArg0, s);
        const std::string c1 = Argument(stage.colorArg1, s);
        const std::string c2 = Argument(stage.colorArg2, s);
        // A stage that writes temp leaves current as it was, so a later stage can combine both.
        const char* target = stage.resultTemp ? "temp" : "current";
        // Colours stand for signed vectors, with 0.5 as zero. Two arguments of (0.5, 0.5, 1.0)
        // give 4 * 0.25 = 1. The stage's alpha operation is not consulted.
        if (stage.colorOp == TextureOp::DotProduct3) {
            // The dot product goes to every channel, alpha included.
            Append(fs, "    %s = vec4(clamp(4.0 * dot(%s.rgb - 0.5, %s.rgb - 0.5), 0.0, 1.0));\n",
                   target, c1.c_str(), c2.c_str());
            continue;
        }
        const std::string color = Operation(stage.colorOp, c0, c1, c2, ".rgb", s);
        std::string alpha;
        if (stage.alphaOp == TextureOp::Disable) {
            alpha = "current.a";
        } else {
            alpha = Operation(stage.alphaOp, Argument(stage.alphaArg0, s),
                              Argument(stage.alphaArg1, s), Argument(stage.alphaArg2, s), ".a", s);
        }
        // Colour and alpha are both computed before the target is assigned, so an alpha argument
        // that reads current still sees the previous stage's value. The braces let c and a repeat
        // in each stage.
        Append(fs, "    {\n        vec3 c = clamp(%s, 0.0, 1.0);\n", color.c_str());
        Append(fs, "        float a = clamp(%s, 0.0, 1.0);\n        %s = vec4(c, a);\n    }\n",
               alpha.c_str(), target);
    }
    if (key.specularEnable) {
        fs += "    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
    }
    if (key.fogEnable) {
        // Pretransformed vertices carry a zero view position, so their table fog uses the depth
        // value instead, and the fog distances must then be in depth units.
        if (key.fogTableMode != FogMode::None) {
            Append(fs, "    float d = %s;\n    float fog = clamp(%s, 0.0, 1.0);\n",
                   key.pretransformed ? "gl_FragCoord.z" : "vViewPos.z",
                   FogFactor(key.fogTableMode));
        } else {
            fs += "    float fog = vFog;\n";
        }
        fs += "    current.rgb = mix(uFogColor.rgb, current.rgb, fog);\n";
    }
    if (key.alphaFunc != 0) {
        Append(fs, "    if (!(%s)) discard;\n", AlphaComparison(key.alphaFunc));
    }
    fs += "    oColor0 = current;\n";
    if (key.targetCount > 1) {
        fs += "    oColor1 = vec4(vViewNormal, 1.0);\n";
    }
    if (key.targetCount > 2) {
        fs += "    oColor2 = vec4(vViewPos, 1.0);\n";
    }
    fs += "}\n";
    return fs;
}

namespace {

// Returns 0 on failure and appends to the log instead of replacing it, so messages from both
// shaders can collect there.
GLuint Compile(GLenum type, const std::string& source, std::string& log) {
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char message[2048] = {};
        glGetShaderInfoLog(shader, sizeof(message) - 1, nullptr, message);
        log += message;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

GLuint BuildProgram(const std::string& vertexSource, const std::string& fragmentSource,
                    std::string& log, GLuint& vertexShader) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, log);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, log);
    // Both shaders are compiled before this test, so the log covers errors in either. Deleting
    // shader 0 is ignored by GL.
    if (vs == 0 || fs == 0) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Still attached, the fragment shader is only marked here and lives until the program is
    // deleted.
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char message[2048] = {};
        glGetProgramInfoLog(program, sizeof(message) - 1, nullptr, message);
        log += message;
        glDeleteProgram(program);
        glDeleteShader(vs);
        return 0;
    }
    // Handed out only on success; the caller then has to delete it. On failure the reference is
    // left untouched.
    vertexShader = vs;
    return program;
}

// The cache owns the returned program, and the pointer survives later insertions because the map
// holds it through a unique_ptr. A failed build returns null and is not stored, so the next call
// with that key tries again. A miss leaves the new program in use, a hit changes no binding;
// callers cannot rely on either.
ShaderProgram* FixedFunctionCache::Get(const FixedFunctionKey& key, GLState& state) {
    auto found = m_programs.find(key);
    if (found != m_programs.end()) {
        ++hits;
        return found->second.get();
    }
    ++misses;
    std::string log;
    auto entry = std::make_unique<ShaderProgram>();
    const GLuint program = BuildProgram(GenerateVertexShader(key), GenerateFragmentShader(key), log,
                                        entry->vertexShader);
    if (program == 0) {
        std::fprintf(stderr, "fixed-function program failed to build: %s\n", log.c_str());
        return nullptr;
    }
    entry->program = program;
    entry->FindLocations("u");
    // glUniform1i writes to the program in use, so it must be bound first. Stage s samples unit s
    // for good: the value stays with the program and needs setting only once.
    state.UseProgram(program);
    for (unsigned int s = 0; s < key.stageCount; ++s) {
        char name[16];
        std::snprintf(name, sizeof(name), "uTex%u", s);
        glUniform1i(glGetUniformLocation(program, name), static_cast<GLint>(s));
    }
    // Taken before the move, after which entry is empty.
    ShaderProgram* result = entry.get();
    m_programs.emplace(key, std::move(entry));
    return result;
}

} // namespace Platform

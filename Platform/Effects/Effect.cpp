/*
 * Builds GL programs from a parsed effect text and runs their passes on the device. CreateFromText
 * parses the source and has Impl::Build compile and link it; callers then reach parameters,
 * techniques, passes and annotations through handles, which are plain pointers to the objects Impl
 * owns. Setters change values in memory only, and Commit uploads them when BeginPass or
 * CommitChanges runs. The calls nest as Begin, BeginPass, EndPass, End: Begin records the device
 * state that the technique's passes will change, and End puts it back.
 */
#include "Platform/Effects/Effect.h"

#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/DeviceImpl.h"
#include "Platform/GL/ShaderInterface.h"
#include "Platform/GL/Texture.h"

#include "Platform/GL/GLApi.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace Platform {
namespace {

enum class Kind { Parameter, Annotation, Technique, Pass };

// Common head of whatever a handle can point to. A handle carries no type, so it is first cast to
// Object and its kind then decides which derived type it may be cast to. Object must therefore
// stay the first base of the derived types, and each constructor must set the matching kind.
struct Object {
    explicit Object(Kind k) : kind(k) {}
    Kind kind;
};

struct AnnotationObject : Object {
    explicit AnnotationObject(EffectAnnotation a)
        : Object(Kind::Annotation), source(std::move(a)) {}
    EffectAnnotation source;
};

std::vector<AnnotationObject> MakeAnnotations(const std::vector<EffectAnnotation>& annotations) {
    std::vector<AnnotationObject> objects;
    objects.reserve(annotations.size());
    for (const EffectAnnotation& annotation : annotations) {
        objects.emplace_back(annotation);
    }
    return objects;
}

// A parameter with its current value. The values start as a copy of source.defaults, which stays
// untouched so that KeepValuesOf can tell whether a value was changed. Numbers of every type are
// held as floats, array elements one after another; a texture parameter uses the texture pointer
// instead.
struct ParameterObject : Object {
    explicit ParameterObject(const EffectParameterSource& s)
        : Object(Kind::Parameter), source(s), values(s.defaults),
          annotations(MakeAnnotations(s.annotations)) {}
    EffectParameterSource source;
    std::vector<float> values;
    std::shared_ptr<Texture> texture;
    std::vector<AnnotationObject> annotations;

    // An element count of 0 in the source marks a parameter that is not an array; it still holds
    // one value.
    std::uint32_t ElementCount() const { return source.elements ? source.elements : 1; }
    // Floats per element: 3 for one row of three columns, 16 for a 4 by 4 matrix.
    std::uint32_t ElementSize() const { return source.rows * source.columns; }
};

// A pass as parsed, together with what Build finds out about it. The program stays 0 and the
// locations stay empty until the pass has linked.
struct PassObject : Object {
    explicit PassObject(const EffectPassSource& s)
        : Object(Kind::Pass), source(s), annotations(MakeAnnotations(s.annotations)) {}
    EffectPassSource source;
    std::vector<AnnotationObject> annotations;
    GLuint program = 0;
    // Uniform location of each parameter of the effect in this pass's program (-1: unused).
    std::vector<GLint> locations;
    // Its pixel shader can drop a pixel instead of writing it.
    bool mayDiscard = false;
};

struct TechniqueObject : Object {
    explicit TechniqueObject(const EffectTechniqueSource& s)
        : Object(Kind::Technique), name(s.name), annotations(MakeAnnotations(s.annotations)) {
        // The passes are placed once and the vector does not grow afterwards, so pass handles and
        // Impl::activePass can point straight into it.
        passes.reserve(s.passes.size());
        for (const EffectPassSource& pass : s.passes) {
            passes.emplace_back(pass);
        }
    }
    std::string name;
    std::vector<AnnotationObject> annotations;
    std::vector<PassObject> passes;
};

// The colours are named apart in the WebGL 2 profile, which takes the device's B, G, R, A vertex
// colours in as R, G, B, A and swaps them back under the names the effects use.
const char* const kAttributeNames[] = {
    "kvtPosition",  "kvtNormal",    "kvtDiffuse",   "kvtSpecular",  "kvtTexCoord0", "kvtTexCoord1",
    "kvtTexCoord2", "kvtTexCoord3", "kvtTexCoord4", "kvtTexCoord5", "kvtTexCoord6", "kvtTexCoord7"};
const char* const kWebGl2ColorNames[] = {"kvtDiffuseBgra", "kvtSpecularBgra"};

const char* const kAttributeDeclarations =
    "in vec4 kvtPosition;\nin vec3 kvtNormal;\nin vec4 kvtDiffuse;\nin vec4 kvtSpecular;\n"
    "in vec4 kvtTexCoord0;\nin vec4 kvtTexCoord1;\nin vec4 kvtTexCoord2;\nin vec4 kvtTexCoord3;\n"
    "in vec4 kvtTexCoord4;\nin vec4 kvtTexCoord5;\nin vec4 kvtTexCoord6;\nin vec4 kvtTexCoord7;\n";
const char* const kWebGl2AttributeDeclarations =
    "in vec4 kvtPosition;\nin vec3 kvtNormal;\nin vec4 kvtDiffuseBgra;\nin vec4 kvtSpecularBgra;\n"
    "#define kvtDiffuse (kvtDiffuseBgra.bgra)\n#define kvtSpecular (kvtSpecularBgra.bgra)\n"
    "in vec4 kvtTexCoord0;\nin vec4 kvtTexCoord1;\nin vec4 kvtTexCoord2;\nin vec4 kvtTexCoord3;\n"
    "in vec4 kvtTexCoord4;\nin vec4 kvtTexCoord5;\nin vec4 kvtTexCoord6;\nin vec4 kvtTexCoord7;\n";

// Indices 2 and 3 are the diffuse and specular colours, the two whose names differ under WebGL 2.
// The name returned has to match the declarations that CompileShader puts in front of the vertex
// shader.
const char* AttributeName(std::size_t index, bool webGl2) {
    return webGl2 && (index == 2 || index == 3) ? kWebGl2ColorNames[index - 2]
                                                : kAttributeNames[index];
}

// Maps an index of kAttributeNames to its fixed location. The first four come from the table and
// the rest count up from the first texture coordinate: index 6, kvtTexCoord2, gives
// AttribTexCoord0 + 2.
unsigned int AttributeLocation(std::size_t index) {
    using namespace ShaderInterface;
    const unsigned int fixed[] = {AttribPosition, AttribNormal, AttribDiffuse, AttribSpecular};
    return index < 4 ? fixed[index] : AttribTexCoord0 + static_cast<unsigned int>(index - 4);
}

// Mesa and most drivers report "0:LINE(COLUMN): error: cause"; with #line directives the line is
// the file's, so it is rewritten as "file(LINE): error: cause". Other forms are kept as they are,
// prefixed with the file name.
std::string RewriteLog(const std::string& log, const std::string& sourceName) {
    std::istringstream in(log);
    std::string line;
    std::string out;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        std::size_t colon = line.find(':');
        // For "0:12(5): error: x" from a file a.fx the colon is at 1, the parenthesis at 4 and the
        // closing pair at 6. The number is then "12", the text from position 8 on is kept, and the
        // line becomes "a.fx(12): error: x".
        std::size_t paren = line.find('(', colon == std::string::npos ? 0 : colon);
        std::size_t close = line.find("):", paren == std::string::npos ? 0 : paren);
        // The parenthesis must come at least two places after the colon, so that there is
        // something between them to read as a line number.
        if (colon != std::string::npos && paren != std::string::npos &&
            close != std::string::npos && paren > colon + 1) {
            const std::string number = line.substr(colon + 1, paren - colon - 1);
            if (!number.empty() && std::all_of(number.begin(), number.end(), ::isdigit)) {
                out += sourceName + "(" + number + "):" + line.substr(close + 2) + "\n";
                continue;
            }
        }
        out += sourceName + ": " + line + "\n";
    }
    return out;
}

// The length GL reports includes the terminating zero and can be 0 when there is no log. The
// buffer therefore has at least one byte, and cutting at the first zero leaves just the text.
std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

// Works as ShaderLog does, with the queries for a linked program.
std::string ProgramLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

constexpr std::uint32_t kSamplerStateCount = 5;
// The order here is shared: kSamplerDefaults and the columns of Impl::savedSamplers use the same
// index, so a state added or moved must be changed in both tables.
constexpr std::uint32_t kSamplerStates[kSamplerStateCount] = {
    SamplerState::MinFilter, SamplerState::MagFilter, SamplerState::MipFilter,
    SamplerState::AddressU, SamplerState::AddressV};
// Post-processing wants filtered, clamped reads unless a file says otherwise.
constexpr std::uint32_t kSamplerDefaults[kSamplerStateCount] = {
    TextureFilter::Linear, TextureFilter::Linear, TextureFilter::None, TextureAddress::Clamp,
    TextureAddress::Clamp};
// Sizes the arrays in which Begin saves the device's textures, and limits what Commit binds. A
// pass whose program uses a ninth texture makes Commit answer E_FAIL.
constexpr std::uint32_t kMaxTextureUnits = 8;

} // namespace

// Holds the whole effect. Handles, current and activePass are addresses inside the parameters and
// techniques vectors, which Build fills once; adding to them or reordering them later would leave
// those pointers dangling.
struct Effect::Impl {
    Device* device = nullptr;
    std::string sourceName;
    std::vector<ParameterObject> parameters;
    std::vector<TechniqueObject> techniques;
    // Shaders and programs are listed as soon as GL has made them, before it is known whether they
    // compile or link, so the destructor also deletes those of a failed build.
    std::vector<GLuint> shaders;
    std::vector<GLuint> programs;
    // The technique Begin will run. It is null only for an effect without techniques, and Begin
    // then fails.
    const TechniqueObject* current = nullptr;
    bool begun = false;
    const PassObject* activePass = nullptr;

    // What Begin found on the device, put back by End.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> savedRenderStates;
    std::shared_ptr<Texture> savedTextures[kMaxTextureUnits];
    std::uint32_t savedSamplers[kMaxTextureUnits][kSamplerStateCount] = {};
    // How many entries of the two arrays above the last Begin filled; End restores just these.
    std::uint32_t savedUnits = 0;

    // A device resource that dies with the device: the GL objects below can only be deleted
    // while its context exists; once it is gone they went with it.
    std::shared_ptr<Texture> deviceAlive;

    ~Impl() {
        if (!deviceAlive || !deviceAlive->IsValid()) {
            return;
        }
        for (GLuint program : programs) {
            // GL may give a deleted program's number to a new one, so the device is told first,
            // while the number still means this program.
            device->ForgetShaderProgram(program);
            glDeleteProgram(program);
        }
        for (GLuint shader : shaders) {
            glDeleteShader(shader);
        }
    }

    // Puts the full GLSL text together and compiles it: the profile's header, the stage's own
    // declarations, a uniform for every parameter of the effect, then the body. Returns 0 on
    // failure, with the reason added to messages. Uniforms that a program does not use end up with
    // location -1, which is how Commit knows to skip them.
    GLuint CompileShader(const EffectSource& source, const EffectShaderSource& shader,
                         std::string& messages) {
        const bool webGl2 = device->GetImpl().Profile().IsWebGl2();
        std::string text = device->GetImpl().Profile().ShaderHeader();
        if (shader.stage == EffectShaderSource::Stage::Vertex) {
            text += ShaderInterface::VertexPrelude();
            text += "\n";
            text += webGl2 ? kWebGl2AttributeDeclarations : kAttributeDeclarations;
        } else {
            text += "layout(location = 0) out vec4 kvtColor;\n";
        }
        for (const EffectParameterSource& parameter : source.parameters) {
            text += "uniform ";
            text += GlslTypeName(parameter);
            text += ' ';
            text += parameter.name;
            if (parameter.elements) {
                text += '[';
                text += std::to_string(parameter.elements);
                text += ']';
            }
            text += ";\n";
        }
        text += "#line ";
        text += std::to_string(shader.bodyLine);
        text += " 0\n";
        text += shader.body;
        text += "\n";
        const GLuint object =
            glCreateShader(shader.stage == EffectShaderSource::Stage::Vertex ? GL_VERTEX_SHADER
                                                                             : GL_FRAGMENT_SHADER);
        if (!object) {
            messages += sourceName + "(" + std::to_string(shader.line) +
                        "): error: the GL could not create shader '" + shader.name + "'\n";
            return 0;
        }
        // Recorded before compiling, so a shader that fails below is still deleted with the Impl.
        shaders.push_back(object);
        const char* pointer = text.c_str();
        glShaderSource(object, 1, &pointer, nullptr);
        glCompileShader(object);
        GLint status = GL_FALSE;
        glGetShaderiv(object, GL_COMPILE_STATUS, &status);
        if (status != GL_TRUE) {
            messages += RewriteLog(ShaderLog(object), sourceName);
            return 0;
        }
        return object;
    }

    // Copies the parsed parameters and techniques into their objects, then compiles and links a
    // program for each pass. It does not stop at the first failure, so messages gathers the errors
    // of the remaining passes too; the result is true only if every pass linked.
    bool Build(const EffectSource& source, std::string& messages) {
        parameters.reserve(source.parameters.size());
        for (const EffectParameterSource& parameter : source.parameters) {
            parameters.emplace_back(parameter);
        }
        techniques.reserve(source.techniques.size());
        for (const EffectTechniqueSource& technique : source.techniques) {
            techniques.emplace_back(technique);
        }
        std::vector<GLuint> compiled(source.shaders.size(), 0);
        // Kept apart from compiled because a failed shader also has the value 0. Without it, a
        // broken shader used by three passes would be compiled three times and its errors listed
        // three times.
        std::vector<bool> tried(source.shaders.size(), false);
        bool ok = true;
        // Finds a shader by name and compiles it on first use, so passes that name the same shader
        // share one GL object. A shader no pass names is not compiled, and its errors do not show.
        auto shaderFor = [&](const std::string& name) -> GLuint {
            for (std::size_t i = 0; i < source.shaders.size(); ++i) {
                if (source.shaders[i].name == name) {
                    if (!tried[i]) {
                        tried[i] = true;
                        compiled[i] = CompileShader(source, source.shaders[i], messages);
                    }
                    return compiled[i];
                }
            }
            return 0;
        };
        const bool webGl2 = device->GetImpl().Profile().IsWebGl2();
        for (TechniqueObject& technique : techniques) {
            for (PassObject& pass : technique.passes) {
                const GLuint vertex = shaderFor(pass.source.vertexShader);
                const GLuint pixel = shaderFor(pass.source.pixelShader);
                for (const EffectShaderSource& shader : source.shaders) {
                    // A plain text search: the word inside a comment sets the flag as well. The
                    // flag says that a discard is possible, not that one takes place.
                    if (shader.name == pass.source.pixelShader &&
                        shader.body.find("discard") != std::string::npos) {
                        pass.mayDiscard = true;
                    }
                }
                // The reason is left to the log and the loop goes on, so that one build shows the
                // errors of later passes as well.
                if (!vertex || !pixel) {
                    ok = false;
                    continue;
                }
                const GLuint program = glCreateProgram();
                programs.push_back(program);
                glAttachShader(program, vertex);
                glAttachShader(program, pixel);
                // Bound locations take effect at the next link, so this has to come before
                // glLinkProgram. Giving every program the same locations lets one layout of vertex
                // data serve them all.
                for (std::size_t a = 0; a < std::size(kAttributeNames); ++a) {
                    glBindAttribLocation(program, AttributeLocation(a), AttributeName(a, webGl2));
                }
                glLinkProgram(program);
                GLint status = GL_FALSE;
                glGetProgramiv(program, GL_LINK_STATUS, &status);
                if (status != GL_TRUE) {
                    messages += sourceName + "(" + std::to_string(pass.source.line) +
                                "): error: pass '" + pass.source.name +
                                "' does not link: " + RewriteLog(ProgramLog(program), sourceName);
                    ok = false;
                    continue;
                }
                pass.program = program;
                // Runs parallel to parameters: entry p belongs to parameter p. Commit and
                // UnitsUsed rely on the two having the same length and order.
                pass.locations.resize(parameters.size(), -1);
                for (std::size_t p = 0; p < parameters.size(); ++p) {
                    pass.locations[p] =
                        glGetUniformLocation(program, parameters[p].source.name.c_str());
                }
            }
        }
        return ok;
    }

    // The most textures a single pass of the technique binds, since every pass starts again at
    // stage 0. Passes that use 2 and 3 textures give 3, not 5. Begin saves this many stages, so
    // the count must follow the same rule as Commit: texture parameters with a location, up to the
    // limit.
    std::uint32_t UnitsUsed(const TechniqueObject& technique) const {
        std::uint32_t most = 0;
        for (const PassObject& pass : technique.passes) {
            std::uint32_t units = 0;
            for (std::size_t p = 0; p < parameters.size(); ++p) {
                if (parameters[p].source.type == EffectValueType::Texture &&
                    pass.locations[p] >= 0) {
                    ++units;
                }
            }
            most = std::max(most, units);
        }
        return std::min(most, kMaxTextureUnits);
    }

    // Uploads every parameter the pass's program uses and binds its textures to stages 0, 1, ...
    KResult Commit(const PassObject& pass) {
        // Through the device's record of the bound program: the draw binds the same one again
        // without a call, and nothing has to be asked of the GL or put back.
        device->GetImpl().State().UseProgram(pass.program);
        // Goes up only for textures this program uses, so stages are given out without gaps in the
        // order of the parameters. The same texture can therefore sit at different stages in
        // different passes.
        std::uint32_t unit = 0;
        KResult result = S_OK;
        for (std::size_t p = 0; p < parameters.size(); ++p) {
            const GLint location = pass.locations[p];
            if (location < 0) {
                continue;
            }
            const ParameterObject& parameter = parameters[p];
            const EffectParameterSource& s = parameter.source;
            const GLsizei count = static_cast<GLsizei>(parameter.ElementCount());
            const float* values = parameter.values.data();
            if (s.type == EffectValueType::Texture) {
                if (unit >= kMaxTextureUnits) {
                    // The failure is remembered but the loop goes on, so the remaining numbers
                    // still reach the program.
                    result = E_FAIL;
                    continue;
                }
                device->SetTexture(unit, parameter.texture);
                for (std::uint32_t k = 0; k < kSamplerStateCount; ++k) {
                    std::uint32_t value = kSamplerDefaults[k];
                    // There is no early exit, so when a file sets the same sampler state twice the
                    // later value counts. A state the file does not mention keeps its default.
                    for (const EffectState& state : s.samplerStates) {
                        if (state.state == kSamplerStates[k]) {
                            value = state.value;
                        }
                    }
                    device->SetSamplerState(unit, kSamplerStates[k], value);
                }
                // A sampler uniform holds the number of the stage it reads from, not a texture.
                glUniform1i(location, static_cast<GLint>(unit));
                ++unit;
            } else if (s.type != EffectValueType::Float) {
                // Integers and booleans are stored as floats, but GL takes integers for them. The
                // conversion cuts toward zero, so a value set as 2.9 arrives as 2.
                std::vector<GLint> ints(parameter.values.size());
                for (std::size_t i = 0; i < ints.size(); ++i) {
                    ints[i] = static_cast<GLint>(values[i]);
                }
                glUniform1iv(location, count, ints.data());
            } else if (s.rows == 4) {
                // Without transposing, GL reads each group of four floats as a column, so the
                // first four floats of the stored matrix become the shader's first column.
                glUniformMatrix4fv(location, count, GL_FALSE, values);
            } else {
                // GL needs the call that matches the vector's width; the default handles single
                // floats. The count is in elements, not floats, so an array of three
                // four-component vectors is sent with count 3.
                switch (s.columns) {
                    case 2:
                        glUniform2fv(location, count, values);
                        break;
                    case 3:
                        glUniform3fv(location, count, values);
                        break;
                    case 4:
                        glUniform4fv(location, count, values);
                        break;
                    default:
                        glUniform1fv(location, count, values);
                        break;
                }
            }
        }
        return result;
    }
};

Effect::Effect(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

// An effect destroyed between Begin and End first puts the device's state back. That goes through
// the device, which must still exist then.
Effect::~Effect() {
    if (m_impl && m_impl->begun) {
        End();
    }
}

// Reads the whole file and passes it on with its path as the source name, so errors in the text
// are reported against that path. The effect pointer is emptied first and stays null on failure.
KResult Effect::CreateFromFile(Device& device, const std::string& path, std::uint32_t flags,
                               std::unique_ptr<Effect>& effect, std::string* messages) {
    effect.reset();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (messages) {
            *messages = path + ": error: cannot open the file\n";
        }
        return E_FAIL;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        if (messages) {
            *messages = path + ": error: cannot read the file\n";
        }
        return E_FAIL;
    }
    return CreateFromText(device, text.str(), path, flags, effect, messages);
}

// Parses, builds and only then hands out the effect, so a caller gets either a complete one or
// null. The flags are ignored. On success messages is cleared, so text from an earlier attempt
// does not remain.
KResult Effect::CreateFromText(Device& device, const std::string& text,
                               const std::string& sourceName, std::uint32_t,
                               std::unique_ptr<Effect>& effect, std::string* messages) {
    effect.reset();
    EffectSource source;
    std::string error;
    if (!ParseEffectSource(text, sourceName, source, error)) {
        if (messages) {
            *messages = error + "\n";
        }
        return E_FAIL;
    }
    auto impl = std::make_unique<Impl>();
    impl->device = &device;
    // Made before Build because the destructor deletes GL objects only while this texture is
    // valid. A build that fails halfway needs it to clean up what it had already created.
    device.CreateTexture(1, 1, 1, 0, Format::A8R8G8B8, Pool::Managed, impl->deviceAlive);
    impl->sourceName = sourceName;
    std::string log;
    if (!impl->Build(source, log)) {
        if (messages) {
            *messages = log;
        }
        return E_FAIL;
    }
    if (messages) {
        messages->clear();
    }
    effect.reset(new Effect(std::move(impl)));
    // The first technique is the default until SetTechnique chooses another.
    if (!effect->m_impl->techniques.empty()) {
        effect->m_impl->current = &effect->m_impl->techniques[0];
    }
    return S_OK;
}

// Exact, case-sensitive search that returns the first match, or null for no match or a null name.
// The handle points into the effect and is good only as long as the effect lives.
EffectHandle Effect::GetTechniqueByName(const char* name) const {
    if (!name) {
        return nullptr;
    }
    for (const TechniqueObject& technique : m_impl->techniques) {
        if (technique.name == name) {
            return &technique;
        }
    }
    return nullptr;
}

EffectHandle Effect::GetTechnique(std::uint32_t index) const {
    return index < m_impl->techniques.size() ? &m_impl->techniques[index] : nullptr;
}

EffectHandle Effect::GetPass(EffectHandle technique, std::uint32_t index) const {
    const auto* object = static_cast<const Object*>(technique);
    // Handles of another kind are refused here, before the cast to TechniqueObject that would
    // misread them.
    if (!object || object->kind != Kind::Technique) {
        return nullptr;
    }
    const auto& passes = static_cast<const TechniqueObject*>(object)->passes;
    return index < passes.size() ? &passes[index] : nullptr;
}

EffectHandle Effect::GetParameterByName(const char* name) const {
    if (!name) {
        return nullptr;
    }
    for (const ParameterObject& parameter : m_impl->parameters) {
        if (parameter.source.name == name) {
            return &parameter;
        }
    }
    return nullptr;
}

EffectHandle Effect::GetParameter(std::uint32_t index) const {
    return index < m_impl->parameters.size() ? &m_impl->parameters[index] : nullptr;
}

std::uint32_t Effect::GetParameterCount() const {
    return static_cast<std::uint32_t>(m_impl->parameters.size());
}

// Looks among the annotations of a parameter, technique or pass. The kind picks the cast, as the
// three types keep their lists at different places. An annotation has none of its own and gives
// null.
EffectHandle Effect::GetAnnotationByName(EffectHandle handle, const char* name) const {
    const auto* object = static_cast<const Object*>(handle);
    if (!object || !name) {
        return nullptr;
    }
    const std::vector<AnnotationObject>* annotations = nullptr;
    switch (object->kind) {
        case Kind::Parameter:
            annotations = &static_cast<const ParameterObject*>(object)->annotations;
            break;
        case Kind::Technique:
            annotations = &static_cast<const TechniqueObject*>(object)->annotations;
            break;
        case Kind::Pass:
            annotations = &static_cast<const PassObject*>(object)->annotations;
            break;
        case Kind::Annotation:
            return nullptr;
    }
    for (const AnnotationObject& annotation : *annotations) {
        if (annotation.source.name == name) {
            return &annotation;
        }
    }
    return nullptr;
}

// The name in desc points to the effect's own string, so it must not be used once the effect is
// gone. The same holds for GetPassDesc and GetParameterDesc.
KResult Effect::GetTechniqueDesc(EffectHandle handle, EffectTechniqueDesc& desc) const {
    const auto* object = static_cast<const Object*>(handle);
    if (!object || object->kind != Kind::Technique) {
        return E_INVALIDARG;
    }
    const auto* technique = static_cast<const TechniqueObject*>(object);
    desc.name = technique->name.c_str();
    desc.passes = static_cast<std::uint32_t>(technique->passes.size());
    desc.annotations = static_cast<std::uint32_t>(technique->annotations.size());
    return S_OK;
}

// Reads what the pass sets in the effect file, not what the device has now. When the pass leaves
// the state alone the answer is S_FALSE and value is not written; S_FALSE counts as success, so
// compare with S_OK.
KResult Effect::GetPassRenderState(EffectHandle handle, std::uint32_t state,
                                   std::uint32_t& value) const {
    const auto* object = static_cast<const Object*>(handle);
    if (!object || object->kind != Kind::Pass) {
        return E_INVALIDARG;
    }
    KResult found = S_FALSE;
    // The search runs to the end because the last setting wins, as it does when BeginPass applies
    // them in order.
    for (const EffectState& set : static_cast<const PassObject*>(object)->source.renderStates) {
        if (set.state == state) {
            value = set.value;
            found = S_OK;
        }
    }
    return found;
}

bool Effect::PassMayDiscard(EffectHandle handle) const {
    const auto* object = static_cast<const Object*>(handle);
    return object && object->kind == Kind::Pass &&
           static_cast<const PassObject*>(object)->mayDiscard;
}

KResult Effect::GetPassDesc(EffectHandle handle, EffectPassDesc& desc) const {
    const auto* object = static_cast<const Object*>(handle);
    if (!object || object->kind != Kind::Pass) {
        return E_INVALIDARG;
    }
    const auto* pass = static_cast<const PassObject*>(object);
    desc.name = pass->source.name.c_str();
    desc.annotations = static_cast<std::uint32_t>(pass->annotations.size());
    return S_OK;
}

// Describes parameters and annotations alike; other kinds are refused. Sizes in bytes count four
// per number, so a parameter with 12 default values reports 48, while textures and strings report
// 0.
KResult Effect::GetParameterDesc(EffectHandle handle, EffectParameterDesc& desc) const {
    const auto* object = static_cast<const Object*>(handle);
    if (!object) {
        return E_INVALIDARG;
    }
    if (object->kind == Kind::Parameter) {
        const auto& s = static_cast<const ParameterObject*>(object)->source;
        desc = EffectParameterDesc{s.name.c_str(),
                                   s.type,
                                   s.rows,
                                   s.columns,
                                   s.elements,
                                   static_cast<std::uint32_t>(s.annotations.size()),
                                   static_cast<std::uint32_t>(s.defaults.size() * 4)};
        if (s.type == EffectValueType::Texture) {
            desc.bytes = 0;
        }
        return S_OK;
    }
    if (object->kind == Kind::Annotation) {
        const auto& a = static_cast<const AnnotationObject*>(object)->source;
        // An annotation has no declared shape: its width is the number of values it was given, as
        // one row and not as an array.
        const std::uint32_t columns = static_cast<std::uint32_t>(a.floats.size());
        desc = EffectParameterDesc{a.name.c_str(),
                                   a.type,
                                   1,
                                   a.type == EffectValueType::String ? 1 : columns,
                                   0,
                                   0,
                                   a.type == EffectValueType::String ? 0 : columns * 4};
        return S_OK;
    }
    return E_INVALIDARG;
}

namespace {

// The numbers held by a parameter or an annotation, with their type; false for anything else.
bool ReadNumbers(EffectHandle handle, std::vector<float>& values, EffectValueType& type) {
    const auto* object = static_cast<const Object*>(handle);
    if (!object) {
        return false;
    }
    if (object->kind == Kind::Parameter) {
        const auto* parameter = static_cast<const ParameterObject*>(object);
        type = parameter->source.type;
        values = parameter->values;
        // Textures have no numbers to give, so the caller must not use values when this is false.
        return type != EffectValueType::Texture;
    }
    if (object->kind == Kind::Annotation) {
        const auto* annotation = static_cast<const AnnotationObject*>(object);
        type = annotation->source.type;
        if (type == EffectValueType::String) {
            return false;
        }
        values.clear();
        // The length comes from floats even when ints are read, so an integer annotation needs
        // both lists filled to the same length.
        for (std::size_t i = 0; i < annotation->source.floats.size(); ++i) {
            values.push_back(type == EffectValueType::Float
                                 ? annotation->source.floats[i]
                                 : static_cast<float>(annotation->source.ints[i]));
        }
        return true;
    }
    return false;
}

// Checks a handle for the setters and gives back the object to write to, or null. With texture
// false it accepts number parameters only, with true texture parameters only, so a number cannot
// be stored in a texture parameter or the reverse. Casting away const is allowed because the
// objects themselves live in non-const vectors.
ParameterObject* WritableParameter(EffectHandle handle, bool texture) {
    auto* object = const_cast<Object*>(static_cast<const Object*>(handle));
    if (!object || object->kind != Kind::Parameter) {
        return nullptr;
    }
    auto* parameter = static_cast<ParameterObject*>(object);
    return (parameter->source.type == EffectValueType::Texture) == texture ? parameter : nullptr;
}

} // namespace

KResult Effect::GetInt(EffectHandle handle, std::int32_t& value) const {
    std::vector<float> values;
    EffectValueType type;
    if (!ReadNumbers(handle, values, type) || values.empty()) {
        return E_INVALIDARG;
    }
    const auto* object = static_cast<const Object*>(handle);
    // Integer annotations are read from their own list because a float holds whole numbers exactly
    // only up to 16777216; 16777217 would come back as 16777216. Other values are cut toward zero.
    if (object->kind == Kind::Annotation && type != EffectValueType::Float) {
        value = static_cast<const AnnotationObject*>(object)->source.ints[0];
    } else {
        value = static_cast<std::int32_t>(values[0]);
    }
    return S_OK;
}

KResult Effect::GetBool(EffectHandle handle, bool& value) const {
    std::int32_t number = 0;
    const KResult result = GetInt(handle, number);
    // Written even when GetInt fails, in which case it becomes false.
    value = number != 0;
    return result;
}

KResult Effect::GetFloat(EffectHandle handle, float& value) const {
    std::vector<float> values;
    EffectValueType type;
    if (!ReadNumbers(handle, values, type) || values.empty()) {
        return E_INVALIDARG;
    }
    value = values[0];
    return S_OK;
}

KResult Effect::GetString(EffectHandle handle, const char*& value) const {
    const auto* object = static_cast<const Object*>(handle);
    if (!object || object->kind != Kind::Annotation) {
        return E_INVALIDARG;
    }
    const auto& annotation = static_cast<const AnnotationObject*>(object)->source;
    if (annotation.type != EffectValueType::String) {
        return E_INVALIDARG;
    }
    // The pointer belongs to the annotation and stays good as long as the effect does.
    value = annotation.text.c_str();
    return S_OK;
}

KResult Effect::GetVector(EffectHandle handle, Vector4& value) const {
    return GetVectorArray(handle, &value, 1);
}

// Reads elements as four-component vectors. Components the element lacks are 0, so a pair (5, 6)
// gives (5, 6, 0, 0), and from a wider element such as a matrix only the first four numbers are
// taken. Asking for more elements than there are is refused.
KResult Effect::GetVectorArray(EffectHandle handle, Vector4* values, std::uint32_t count) const {
    std::vector<float> numbers;
    EffectValueType type;
    if (!values || !ReadNumbers(handle, numbers, type)) {
        return E_INVALIDARG;
    }
    const auto* object = static_cast<const Object*>(handle);
    // An annotation counts as a single element made of all its numbers; a parameter is divided by
    // its declared shape just below.
    std::uint32_t stride = static_cast<std::uint32_t>(numbers.size());
    std::uint32_t elements = 1;
    if (object->kind == Kind::Parameter) {
        const auto* parameter = static_cast<const ParameterObject*>(object);
        stride = parameter->ElementSize();
        elements = parameter->ElementCount();
    }
    if (count > elements) {
        return E_INVALIDARG;
    }
    for (std::uint32_t e = 0; e < count; ++e) {
        float v[4] = {0, 0, 0, 0};
        for (std::uint32_t c = 0; c < std::min<std::uint32_t>(stride, 4); ++c) {
            // Elements lie back to back: with a stride of 3, component 1 of element 2 is number 7.
            v[c] = numbers[e * stride + c];
        }
        values[e] = Vector4{v[0], v[1], v[2], v[3]};
    }
    return S_OK;
}

KResult Effect::GetFloatArray(EffectHandle handle, float* values, std::uint32_t count) const {
    std::vector<float> numbers;
    EffectValueType type;
    // A count beyond the stored numbers is refused outright, whereas SetFloatArray shortens it.
    if (!values || !ReadNumbers(handle, numbers, type) || count > numbers.size()) {
        return E_INVALIDARG;
    }
    std::copy(numbers.begin(), numbers.begin() + count, values);
    return S_OK;
}

// Stored as a float like every number here, so it is exact only up to 16777216 either way. Commit
// turns it back into an integer for parameters that are not floats.
KResult Effect::SetInt(EffectHandle handle, std::int32_t value) {
    return SetFloat(handle, static_cast<float>(value));
}

KResult Effect::SetBool(EffectHandle handle, bool value) {
    return SetFloat(handle, value ? 1.0f : 0.0f);
}

KResult Effect::SetFloat(EffectHandle handle, float value) {
    ParameterObject* parameter = WritableParameter(handle, false);
    if (!parameter) {
        return E_INVALIDARG;
    }
    // Changes the first number only; further components or array elements keep theirs. As with the
    // other setters, a pass already begun sees the change only after CommitChanges.
    parameter->values[0] = value;
    return S_OK;
}

KResult Effect::SetVector(EffectHandle handle, const Vector4& value) {
    return SetVectorArray(handle, &value, 1);
}

KResult Effect::SetVectorArray(EffectHandle handle, const Vector4* values, std::uint32_t count) {
    ParameterObject* parameter = WritableParameter(handle, false);
    // Matrices are refused by the test on rows; SetMatrix or SetFloatArray writes those. Elements
    // past count keep their values.
    if (!parameter || !values || count > parameter->ElementCount() || parameter->source.rows != 1) {
        return E_INVALIDARG;
    }
    const std::uint32_t columns = parameter->source.columns;
    for (std::uint32_t e = 0; e < count; ++e) {
        const float v[4] = {values[e].x, values[e].y, values[e].z, values[e].w};
        // Takes just the components the parameter has and packs them without gaps: for a
        // three-component array, element 1 goes to numbers 3 to 5 and w is dropped.
        for (std::uint32_t c = 0; c < columns; ++c) {
            parameter->values[e * columns + c] = v[c];
        }
    }
    return S_OK;
}

KResult Effect::SetFloatArray(EffectHandle handle, const float* values, std::uint32_t count) {
    ParameterObject* parameter = WritableParameter(handle, false);
    if (!parameter || !values) {
        return E_INVALIDARG;
    }
    // Extra input is cut off rather than refused, and a shorter input leaves the remaining numbers
    // as they were.
    const std::size_t n = std::min<std::size_t>(count, parameter->values.size());
    std::copy(values, values + n, parameter->values.begin());
    return S_OK;
}

KResult Effect::SetMatrix(EffectHandle handle, const Matrix& value) {
    ParameterObject* parameter = WritableParameter(handle, false);
    if (!parameter || parameter->source.rows != 4) {
        return E_INVALIDARG;
    }
    // Copies 16 floats in the order Matrix holds them. For an array of matrices this sets the
    // first one only.
    std::memcpy(parameter->values.data(), &value.m[0][0], sizeof(float) * 16);
    return S_OK;
}

KResult Effect::SetTexture(EffectHandle handle, const std::shared_ptr<Texture>& texture) {
    ParameterObject* parameter = WritableParameter(handle, true);
    if (!parameter) {
        return E_INVALIDARG;
    }
    // The effect shares ownership, so the texture stays alive until another is set, OnLostDevice
    // drops it or the effect goes away. A null pointer clears the parameter.
    parameter->texture = texture;
    return S_OK;
}

KResult Effect::SetTechnique(EffectHandle handle) {
    const auto* object = static_cast<const Object*>(handle);
    // Not allowed between Begin and End: the state saved by Begin was chosen for the technique
    // current at that time, and BeginPass indexes that technique's passes.
    if (!object || object->kind != Kind::Technique || m_impl->begun) {
        return E_INVALIDARG;
    }
    m_impl->current = static_cast<const TechniqueObject*>(object);
    return S_OK;
}

EffectHandle Effect::GetCurrentTechnique() const {
    return m_impl->current;
}

// Saves everything the current technique's passes may change, before the first of them runs.
// Nothing on the device is changed yet. A second Begin without End fails, as it would overwrite
// the saved state with values set by a pass.
KResult Effect::Begin(std::uint32_t* passes, std::uint32_t) {
    Impl& impl = *m_impl;
    if (!impl.current || impl.begun) {
        return E_FAIL;
    }
    impl.savedRenderStates.clear();
    for (const PassObject& pass : impl.current->passes) {
        for (const EffectState& state : pass.source.renderStates) {
            // Two passes may set the same state; one entry is enough, since nothing has been
            // changed between the two reads.
            const bool known =
                std::any_of(impl.savedRenderStates.begin(), impl.savedRenderStates.end(),
                            [&](const auto& s) { return s.first == state.state; });
            std::uint32_t value = 0;
            // A state the device cannot report is left out, and End then does not touch it.
            if (!known && Succeeded(impl.device->GetRenderState(state.state, value))) {
                impl.savedRenderStates.emplace_back(state.state, value);
            }
        }
    }
    impl.savedUnits = impl.UnitsUsed(*impl.current);
    for (std::uint32_t unit = 0; unit < impl.savedUnits; ++unit) {
        impl.device->GetTexture(unit, impl.savedTextures[unit]);
        for (std::uint32_t k = 0; k < kSamplerStateCount; ++k) {
            impl.device->GetSamplerState(unit, kSamplerStates[k], impl.savedSamplers[unit][k]);
        }
    }
    impl.begun = true;
    if (passes) {
        *passes = static_cast<std::uint32_t>(impl.current->passes.size());
    }
    return S_OK;
}

// Applies the pass's render states, uploads its parameters and selects its program. States set by
// an earlier pass stay in force unless this one sets them again, because only End restores them.
// Fails while another pass is open.
KResult Effect::BeginPass(std::uint32_t index) {
    Impl& impl = *m_impl;
    if (!impl.begun || impl.activePass || index >= impl.current->passes.size()) {
        return E_FAIL;
    }
    const PassObject& pass = impl.current->passes[index];
    for (const EffectState& state : pass.source.renderStates) {
        impl.device->SetRenderState(state.state, state.value);
    }
    // Set before Commit, so the pass counts as open even if Commit reports a failure, and must
    // still be closed by EndPass or End.
    impl.activePass = &pass;
    const KResult result = impl.Commit(pass);
    impl.device->SetShaderProgram(pass.program);
    return result;
}

// Needed when a parameter is changed inside an open pass; changes made before BeginPass are
// uploaded by it. All used parameters are sent again, not just the changed ones.
KResult Effect::CommitChanges() {
    if (!m_impl->activePass) {
        return E_FAIL;
    }
    return m_impl->Commit(*m_impl->activePass);
}

// Only marks the pass as closed. The program, textures and render states stay on the device until
// the next pass or End replaces them.
KResult Effect::EndPass() {
    if (!m_impl->activePass) {
        return E_FAIL;
    }
    m_impl->activePass = nullptr;
    return S_OK;
}

// Puts back the render states, textures and sampler states Begin recorded, closing a pass still
// open. The device is left with no shader program selected, since the earlier one is not recorded.
KResult Effect::End() {
    Impl& impl = *m_impl;
    if (!impl.begun) {
        return E_FAIL;
    }
    impl.activePass = nullptr;
    impl.begun = false;
    impl.device->SetShaderProgram(0);
    for (const auto& [state, value] : impl.savedRenderStates) {
        impl.device->SetRenderState(state, value);
    }
    for (std::uint32_t unit = 0; unit < impl.savedUnits; ++unit) {
        impl.device->SetTexture(unit, impl.savedTextures[unit]);
        // Drops the saved reference, so the effect does not keep a texture of the caller's alive
        // after End.
        impl.savedTextures[unit].reset();
        for (std::uint32_t k = 0; k < kSamplerStateCount; ++k) {
            impl.device->SetSamplerState(unit, kSamplerStates[k], impl.savedSamplers[unit][k]);
        }
    }
    return S_OK;
}

// Lets go of the textures held by parameters so they can be released with the device's resources.
// An open Begin is ended first, which also drops the saved textures. Numbers are kept, but
// textures must be set again.
KResult Effect::OnLostDevice() {
    if (m_impl->begun) {
        End();
    }
    for (ParameterObject& parameter : m_impl->parameters) {
        parameter.texture.reset();
    }
    return S_OK;
}

// Nothing is rebuilt or uploaded here; the next BeginPass sends the kept numbers again.
KResult Effect::OnResetDevice() {
    return S_OK;
}

// Carries values over from an older effect, matching parameters by name. Type, rows, columns and
// element count must agree, otherwise the new default stands. Techniques and handles are not
// carried over.
void Effect::KeepValuesOf(const Effect& older) {
    for (ParameterObject& parameter : m_impl->parameters) {
        for (const ParameterObject& old : older.m_impl->parameters) {
            if (old.source.name != parameter.source.name) {
                continue;
            }
            const bool sameShape = old.source.type == parameter.source.type &&
                                   old.source.rows == parameter.source.rows &&
                                   old.source.columns == parameter.source.columns &&
                                   old.source.elements == parameter.source.elements &&
                                   old.values.size() == parameter.values.size();
            if (sameShape) {
                // A value still equal to its old default is taken as never set, so a new default
                // can take effect. If the default goes from 0.5 to 0.8, an untouched parameter
                // becomes 0.8, while one set to 0.3 stays 0.3.
                if (old.values != old.source.defaults) {
                    parameter.values = old.values;
                }
                if (old.texture) {
                    parameter.texture = old.texture;
                }
            }
            break;
        }
    }
}

} // namespace Platform

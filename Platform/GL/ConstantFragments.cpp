#include "Platform/GL/ConstantFragments.h"

#include <vector>

namespace Platform {

namespace {

// Mid grey: bright enough that blending and the glow still have something to work on.
// After the profile's shader header.
const char* const kConstantFragmentSource = "layout(location = 0) out vec4 oColor0;\n"
                                            "layout(location = 1) out vec4 oColor1;\n"
                                            "layout(location = 2) out vec4 oColor2;\n"
                                            "void main()\n"
                                            "{\n"
                                            "    oColor0 = vec4(0.5, 0.5, 0.5, 1.0);\n"
                                            "    oColor1 = vec4(0.0, 0.0, 1.0, 1.0);\n"
                                            "    oColor2 = vec4(0.0, 0.0, 1.0, 1.0);\n"
                                            "}\n";

GLuint VertexShaderOf(GLuint program) {
    GLint count = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
    std::vector<GLuint> shaders(static_cast<std::size_t>(count > 0 ? count : 0));
    if (!shaders.empty()) {
        glGetAttachedShaders(program, count, nullptr, shaders.data());
    }
    for (const GLuint shader : shaders) {
        // A shader deleted while attached has no name left in the browser's GL (its list gives
        // one that names nothing), where the desktop's keeps it until it is detached.
        if (!glIsShader(shader)) {
            continue;
        }
        GLint type = 0;
        glGetShaderiv(shader, GL_SHADER_TYPE, &type);
        if (type == GL_VERTEX_SHADER) {
            return shader;
        }
    }
    return 0;
}

// The attribute locations the original program was linked with, whether they came from layout
// qualifiers or from bindings before its link.
void CopyAttributeLocations(GLuint from, GLuint to) {
    GLint count = 0;
    glGetProgramiv(from, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[128] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(from, static_cast<GLuint>(i), sizeof(name) - 1, nullptr, &size, &type,
                          name);
        const GLint location = glGetAttribLocation(from, name);
        if (location >= 0) {
            glBindAttribLocation(to, static_cast<GLuint>(location), name);
        }
    }
}

} // namespace

GLuint BuildConstantFragmentProgram(GLuint program, const char* shaderHeader, std::string& log) {
    const GLuint vertex = VertexShaderOf(program);
    if (vertex == 0) {
        log += "the program has no vertex shader\n";
        return 0;
    }
    const GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
    const char* const sources[] = {shaderHeader, kConstantFragmentSource};
    glShaderSource(fragment, 2, sources, nullptr);
    glCompileShader(fragment);
    const GLuint made = glCreateProgram();
    glAttachShader(made, vertex);
    glAttachShader(made, fragment);
    CopyAttributeLocations(program, made);
    glLinkProgram(made);
    glDetachShader(made, vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(made, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        char message[2048] = {};
        glGetProgramInfoLog(made, sizeof(message) - 1, nullptr, message);
        log += message;
        glDeleteProgram(made);
        return 0;
    }
    return made;
}

} // namespace Platform

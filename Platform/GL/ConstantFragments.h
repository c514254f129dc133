#pragma once
// Programs whose fragment stage writes a constant colour: the same vertex work, attribute
// locations and outputs as the program they stand in for, without its shading. Drawing with
// them gives what the geometry and the touching of the pixels cost on their own.
#include "Platform/GL/GLApi.h"
#include <string>

namespace Platform {

// A program linked from `program`'s vertex shader and a fragment shader that writes a constant
// colour to outputs 0 to 2; 0 (and a message in `log`) when it cannot be made.
GLuint BuildConstantFragmentProgram(GLuint program, const char* shaderHeader, std::string& log);

} // namespace Platform

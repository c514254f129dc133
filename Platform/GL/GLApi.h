#pragma once
// The GL of the platform layer: OpenGL 3.3 core through libepoxy in the native build, OpenGL ES
// 3.0 as WebGL 2 offers it in the browser build. Every file of the layer that calls the GL
// includes this header and no other GL header, so that the two builds see one set of names.
// Calls that only the desktop GL has are made behind the device's profile (GLProfile.h), and
// behind `#ifndef __EMSCRIPTEN__` where the ES headers do not declare them.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
// After the ES 3.0 header: the extension tokens the device asks for (anisotropy, float targets).
#include <GLES2/gl2ext.h>
#else
#include <epoxy/gl.h>
#endif

#ifndef GL_BGRA
// The desktop's tokens for bytes in B, G, R (, A) order. The WebGL 2 profile only uses them as
// markers: of vertex colours stored that way, which its shaders swizzle, and of formats it
// converts as they are uploaded (FormatConversion.h).
#define GL_BGR 0x80E0
#define GL_BGRA 0x80E1
#endif

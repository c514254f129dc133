#pragma once
// How the platform's own shader programs (effect files) meet the device: the attribute locations
// the device feeds, and GLSL helpers that turn positions into the GL's clip space with the
// device's conventions (integer pixel centres, top-left origin, depth 0 to 1).
namespace Platform::ShaderInterface {

constexpr unsigned int AttribPosition = 0; // xyz, or xyzw (rhw) for pre-transformed positions
constexpr unsigned int AttribNormal = 1;
constexpr unsigned int AttribDiffuse = 2;   // rgba, 0..1
constexpr unsigned int AttribSpecular = 3;  // rgba, 0..1
constexpr unsigned int AttribTexCoord0 = 4; // AttribTexCoord0 + set, 8 sets

// GLSL 330 source to paste after the #version line of a vertex shader. It declares
//   vec4 kvtClipFromPixels(vec4 p)  // p = x, y in pixels, z 0..1, rhw
//   vec4 kvtClipFromDevice(vec4 c)  // c = a clip position of the device (y up, z from 0 to w)
// and the uniforms the device sets for them before each draw.
const char* VertexPrelude();

} // namespace Platform::ShaderInterface

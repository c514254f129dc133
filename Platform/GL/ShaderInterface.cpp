#include "Platform/GL/ShaderInterface.h"

namespace Platform::ShaderInterface {

const char* VertexPrelude() {
    // Uniforms set by the device before every draw with the program. Framebuffer rows run from
    // the top of the image and pixel centres sit on integer coordinates, as in the fixed path.
    return "uniform vec4 kvt_ClipAdjust;\n"
           "uniform vec4 kvt_Pixel;\n"
           "uniform vec2 kvt_Depth;\n"
           "vec4 kvtClipFromDevice(vec4 c) {\n"
           "    return vec4(c.x + c.w * kvt_ClipAdjust.x, -c.y + c.w * kvt_ClipAdjust.y,\n"
           "                2.0 * c.z - c.w, c.w);\n"
           "}\n"
           "vec4 kvtClipFromPixels(vec4 p) {\n"
           "    float w = (p.w > 1e-30 && !isinf(p.w)) ? 1.0 / p.w : 1.0;\n"
           "    vec2 ndc = (p.xy + kvt_Pixel.xy) * kvt_Pixel.zw - 1.0;\n"
           "    float z = (p.z - kvt_Depth.x) * kvt_Depth.y * 2.0 - 1.0;\n"
           "    return vec4(ndc * w, z * w, w);\n"
           "}\n";
}

} // namespace Platform::ShaderInterface

#pragma once
// Small value types of the rendering framework and the helpers that build an object's world
// transform and its packed colours. Matrices are stored row by row and multiply row vectors
// from the right (v * M), the convention of the device's transforms.
#include <cstdint>

struct sVector3 {
    float x;
    float y;
    float z;
};

struct sMatrix3 {
    float m[3][3];

    static sMatrix3 Identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }
};

struct sMatrix4 {
    float m[4][4];

    static sMatrix4 Identity() {
        return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    }
    const float* Data() const { return &m[0][0]; }
};

// Red, green, blue and alpha as floats (fog and ambient colours, material colours).
struct sColorValue {
    float r;
    float g;
    float b;
    float a;
};

// Euler angles (radians, about x, y and z) to a rotation. Order 1 and any other value compose
// the three axis rotations in opposite orders; both are kept because object settings were
// authored against each.
sMatrix3 RotationMatrixFromAngles(const sVector3& angles, std::uint8_t order);

// Scale, then rotation, then translation, for row vectors: v * W.
sMatrix4 WorldMatrixFromTransform(const sMatrix3& rotation, const sVector3& position,
                                  const sVector3& scale);

// Packed 0xAARRGGBB from float channels; each channel truncates c * 255 and clamps to 0..255.
std::uint32_t ColorFromFloats(float red, float green, float blue, float alpha);
inline std::uint32_t ColorFromFloats(const sColorValue& c) {
    return ColorFromFloats(c.r, c.g, c.b, c.a);
}

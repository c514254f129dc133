#pragma once
// The helpers that build an object's world transform and its packed colours. Matrices are stored
// row by row and multiply row vectors from the right (v * M), the device's convention.
#include "Platform/GL/DeviceTypes.h"
#include "Platform/GL/MatrixMath.h"

#include <cstdint>

// Small vector helpers, the one place the engine and its effects take them from. The products
// are the device's own (Platform/GL/MatrixMath), which its view and lighting helpers share.
inline Platform::Vector3 Add(const Platform::Vector3& a, const Platform::Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Platform::Vector3 Subtract(const Platform::Vector3& a, const Platform::Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
// a + s * b.
inline Platform::Vector3 AddScaled(const Platform::Vector3& a, const Platform::Vector3& b,
                                   float s) {
    return {a.x + s * b.x, a.y + s * b.y, a.z + s * b.z};
}
inline float Dot(const Platform::Vector3& a, const Platform::Vector3& b) {
    return Platform::Vec3Dot(a, b);
}
inline Platform::Vector3 Cross(const Platform::Vector3& a, const Platform::Vector3& b) {
    return Platform::Vec3Cross(a, b);
}
// Divided by its length; a vector of length 0 gives 0.
inline Platform::Vector3 Normalise(const Platform::Vector3& v) {
    return Platform::Vec3Normalize(v);
}

// The rotation part of a world transform, row by row.
struct sMatrix3 {
    float m[3][3];

    static constexpr sMatrix3 Identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }
};

// Euler angles (radians, about x, y and z) to a rotation. Order 1 and any other value compose
// the three axis rotations in opposite orders; both are kept because object settings were
// authored against each.
sMatrix3 RotationMatrixFromAngles(const Platform::Vector3& angles, std::uint8_t order);

// Scale, then rotation, then translation, for row vectors: v * W.
Platform::Matrix WorldMatrixFromTransform(const sMatrix3& rotation,
                                          const Platform::Vector3& position,
                                          const Platform::Vector3& scale);

// Packed 0xAARRGGBB from float channels; each channel truncates c * 255 and clamps to 0..255.
std::uint32_t ColorFromFloats(float red, float green, float blue, float alpha);
inline std::uint32_t ColorFromFloats(const Platform::ColorValue& c) {
    return ColorFromFloats(c.r, c.g, c.b, c.a);
}

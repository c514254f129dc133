#pragma once
// The helpers that build an object's world transform and its packed colours. Matrices are stored
// row by row and multiply row vectors from the right (v * M), the device's convention.
#include "Platform/GL/DeviceTypes.h"

#include <cstdint>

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

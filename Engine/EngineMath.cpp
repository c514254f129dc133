/*
 * Turns an object's angles, position and scale into rotation and world matrices, and packs float
 * colours into 32-bit values.
 */
#include "Engine/EngineMath.h"

#include <cmath>

// Order 1 gives Rz * Ry * Rx and any other value Rx * Ry * Rz, where Rz has the first row (cos,
// -sin, 0). If just one angle is nonzero, both orders agree.
sMatrix3 RotationMatrixFromAngles(const Platform::Vector3& angles, std::uint8_t order) {
    const float s0 = std::sin(angles.x), c0 = std::cos(angles.x);
    const float s1 = std::sin(angles.y), c1 = std::cos(angles.y);
    const float s2 = std::sin(angles.z), c2 = std::cos(angles.z);
    if (order == 1) {
        return {{{c1 * c2, s0 * s1 * c2 - c0 * s2, c0 * s1 * c2 + s0 * s2},
                 {c1 * s2, s0 * s1 * s2 + c0 * c2, c0 * s1 * s2 - s0 * c2},
                 {-s1, s0 * c1, c0 * c1}}};
    }
    return {{{c1 * c2, -c1 * s2, s1},
             {s0 * s1 * c2 + c0 * s2, c0 * c2 - s0 * s1 * s2, -s0 * c1},
             {s0 * s2 - c0 * s1 * c2, s0 * c2 + c0 * s1 * s2, c0 * c1}}};
}

Platform::Matrix WorldMatrixFromTransform(const sMatrix3& rotation,
                                          const Platform::Vector3& position,
                                          const Platform::Vector3& scale) {
    const float s[3] = {scale.x, scale.y, scale.z};
    Platform::Matrix world{};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Each row is scaled as a whole because component i of a row vector multiplies row i,
            // so the scale acts along the object's own axes before it is rotated.
            world.m[row][column] = s[row] * rotation.m[row][column];
        }
    }
    world.m[3][0] = position.x;
    world.m[3][1] = position.y;
    world.m[3][2] = position.z;
    world.m[3][3] = 1.0f;
    return world;
}

namespace {
std::uint32_t ChannelFromFloat(float c) {
    // Truncation toward zero (not rounding): 0.999 gives 254. NaN counts as 0.
    const float scaled = c * 255.0f;
    if (!(scaled > 0.0f)) {
        return 0;
    }
    // Clamped before the cast, since converting a float beyond the integer's range is undefined.
    if (scaled >= 255.0f) {
        return 255;
    }
    return static_cast<std::uint32_t>(scaled);
}
} // namespace

// Red 1, green 0.5, blue 0 and alpha 1 give 0xFFFF7F00: 127.5 truncates to 127, which is 0x7F.
std::uint32_t ColorFromFloats(float red, float green, float blue, float alpha) {
    return (ChannelFromFloat(alpha) << 24) | (ChannelFromFloat(red) << 16) |
           (ChannelFromFloat(green) << 8) | ChannelFromFloat(blue);
}

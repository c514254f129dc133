#pragma once
// Stateless, bit-exact random numbers: the n-th particle, line or block always gets the same
// values on every run. All seed arithmetic wraps at 32 bits.
#include <cstdint>

struct sFloat3 {
    float x;
    float y;
    float z;
};

// 31-bit value in [0, 2^31 - 1].
std::int32_t hashInt(std::uint32_t n);
// hashInt scaled into [0, 1] and rounded to single precision (so the top values reach 1.0).
float hashFloat(std::uint32_t n);
float hashRange(std::uint32_t n, float lo, float hi);
// Components 2 * hashFloat(n + i) - 1, each in [-1, 1].
sFloat3 hashSignedVector(std::uint32_t n);
// A uniform point on the unit sphere (cylinder projection); the angle uses a second hash value.
sFloat3 hashUnitVector(std::uint32_t n);

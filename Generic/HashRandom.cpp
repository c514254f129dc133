#include "Generic/HashRandom.h"

#include <cmath>

std::int32_t hashInt(std::uint32_t n) {
    std::uint32_t m = n ^ (n << 13);
    std::uint32_t v = (m * (m * m * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return static_cast<std::int32_t>(v);
}

// Every rounding below is a step of the original computation, kept so that results match bit for
// bit. The scale 4.656612873077393e-10 is exactly 2^-31, so rounding v to single precision and then
// scaling is the same as rounding the double product; doing it in float leaves the optimiser no
// double intermediate to keep (GCC 12's vectoriser dropped that rounding at -O3).
float hashFloat(std::uint32_t n) {
    return static_cast<float>(hashInt(n)) * 0x1p-31f;
}

float hashRange(std::uint32_t n, float lo, float hi) {
    float r = hashFloat(n);
    return static_cast<float>(static_cast<double>(lo) +
                              (static_cast<double>(hi) - static_cast<double>(lo)) * r);
}

namespace {
// 2r is exact and 2r - 1 is rounded once, as the double form rounded to float would be.
float Signed(std::uint32_t n) {
    return 2.0f * hashFloat(n) - 1.0f;
}
} // namespace

sFloat3 hashSignedVector(std::uint32_t n) {
    return {Signed(n), Signed(n + 1), Signed(n + 2)};
}

sFloat3 hashUnitVector(std::uint32_t n) {
    float z = Signed(n);
    float operand = static_cast<float>(1.0 - static_cast<double>(z) * z);
    float s = static_cast<float>(std::sqrt(static_cast<double>(operand)));
    float a =
        static_cast<float>(hashFloat(n ^ 0xDEADC0DEu) * 6.2831854820251465 - 3.1415927410125732);
    float c = static_cast<float>(std::cos(static_cast<double>(a)));
    float si = static_cast<float>(std::sin(static_cast<double>(a)));
    float x = static_cast<float>(static_cast<double>(c) * s);
    float y = static_cast<float>(static_cast<double>(si) * s);
    return {x, y, z};
}

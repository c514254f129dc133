#include "Generic/HashRandom.h"

#include <cmath>

std::int32_t hashInt(std::uint32_t n) {
    std::uint32_t m = n ^ (n << 13);
    std::uint32_t v = (m * (m * m * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return static_cast<std::int32_t>(v);
}

// Every rounding below is a step of the original computation: the double products are rounded to
// single precision exactly where it rounded them, so that results match bit for bit.
float hashFloat(std::uint32_t n) {
    return static_cast<float>(static_cast<double>(hashInt(n)) * 4.656612873077393e-10);
}

float hashRange(std::uint32_t n, float lo, float hi) {
    float r = hashFloat(n);
    return static_cast<float>(static_cast<double>(lo) +
                              (static_cast<double>(hi) - static_cast<double>(lo)) * r);
}

namespace {
float Signed(std::uint32_t n) {
    return static_cast<float>(2.0 * hashFloat(n) - 1.0);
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

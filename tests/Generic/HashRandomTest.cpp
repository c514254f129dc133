/*
 * Holds the integer hash to fixed values, because anything seeded from it changes if a single bit
 * does, and then checks the float, range and vector helpers against formulas built on it. The
 * helpers are compared exactly where they round once from double, and with a tolerance where roots
 * and angles come in.
 */
#include "Generic/HashRandom.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

TEST(HashRandomTest, KnownValues) {
    // Seed 0 makes the product in the formula vanish, so its value is the bare constant added at
    // the end, 1376312589.
    const struct {
        std::uint32_t seed;
        std::int32_t value;
    } cases[] = {{0, 1376312589}, {1, 1316808037}, {2, 758455919}, {42, 1582411863}};
    for (const auto& c : cases) {
        EXPECT_EQ(hashInt(c.seed), c.value) << c.seed;
        EXPECT_EQ(hashFloat(c.seed), static_cast<float>(c.value / 2147483648.0)) << c.seed;
    }
    EXPECT_EQ(hashFloat(0), 0.64089549f);
}

TEST(HashRandomTest, SinglePrecisionReachesOne) {
    // Values from 2^31 - 64 up round to exactly 1; just below that they stay under 1.
    EXPECT_EQ(hashInt(2676098), 2147483631);
    EXPECT_EQ(hashFloat(2676098), 1.0f);
    EXPECT_EQ(hashInt(12258526), 2147483531);
    EXPECT_LT(hashFloat(12258526), 1.0f);
}

TEST(HashRandomTest, WrapsAtThirtyTwoBits) {
    // The same formula in 64-bit arithmetic, reduced after every step.
    for (std::uint64_t seed :
         {0ull, 1ull, 2ull, 42ull, 123456789ull, 0xFFFFFFFFull, 0x80000000ull}) {
        std::uint64_t m = (seed ^ (seed << 13)) & 0xFFFFFFFFu;
        std::uint64_t inner = (((m * m) & 0xFFFFFFFFu) * 15731u + 789221u) & 0xFFFFFFFFu;
        // The product and the added constant still fit in 64 bits; the mask then clears the sign
        // bit, so the result is never negative.
        std::uint64_t v = ((m * inner) + 1376312589u) & 0x7FFFFFFFu;
        EXPECT_EQ(hashInt(static_cast<std::uint32_t>(seed)), static_cast<std::int32_t>(v)) << seed;
    }
    EXPECT_EQ(hashInt(static_cast<std::uint32_t>(-1)), hashInt(0xFFFFFFFFu));
    // Bits that the shift by 13 carries upwards change the value.
    for (std::uint32_t n = 0; n < 64; ++n) {
        // Bit 20 would move to bit 33 and is lost in the shift, so only its unshifted copy counts;
        // bit 17 below lands on bit 30 and counts twice.
        EXPECT_NE(hashInt(n), hashInt(n | 0x00100000u)) << n;
        EXPECT_NE(hashInt(n), hashInt(n | 0x00020000u)) << n;
    }
}

TEST(HashRandomTest, RangesAndVectors) {
    for (std::uint32_t n = 0; n < 2000; ++n) {
        float r = hashFloat(n);
        ASSERT_GE(r, 0.0f);
        ASSERT_LE(r, 1.0f);
        EXPECT_EQ(hashRange(n, 5.0f, 5.0f), 5.0f);
        // Bounds in reverse order are not swapped: the result runs down from the first to the
        // second.
        EXPECT_EQ(hashRange(n, 1.0f, 0.0f), static_cast<float>(1.0 - r));
        EXPECT_EQ(hashRange(n, -2.0f, 6.0f), static_cast<float>(-2.0 + 8.0 * r));
        sFloat3 s = hashSignedVector(n);
        EXPECT_EQ(s.x, static_cast<float>(2.0 * hashFloat(n) - 1.0));
        EXPECT_EQ(s.y, static_cast<float>(2.0 * hashFloat(n + 1) - 1.0));
        EXPECT_EQ(s.z, static_cast<float>(2.0 * hashFloat(n + 2) - 1.0));
        sFloat3 u = hashUnitVector(n);
        double length = std::sqrt(double(u.x) * u.x + double(u.y) * u.y + double(u.z) * u.z);
        EXPECT_NEAR(length, 1.0, 2e-6) << n;
        EXPECT_EQ(u.z, s.x);
    }
}

TEST(HashRandomTest, UnitVectorOfSeedZero) {
    sFloat3 u = hashUnitVector(0);
    EXPECT_NEAR(u.x, 0.194005, 1e-6);
    EXPECT_NEAR(u.y, -0.939657, 1e-6);
    EXPECT_NEAR(u.z, 0.281791, 1e-6);
    // The angle comes from the second hash value.
    float a = static_cast<float>(hashFloat(0xDEADC0DEu) * 6.2831854820251465 - 3.1415927410125732);
    // Dividing y by x cancels the radius that z leaves, so the angle can be read back from the
    // vector.
    EXPECT_NEAR(std::atan2(u.y, u.x), a, 1e-6);
}

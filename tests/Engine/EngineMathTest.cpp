#include "Engine/EngineMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using Mat3 = float[3][3];

// Elementary rotations for row vectors (v * M), left-handed: these are the matrices a
// textbook gives for rotating points about one axis.
sMatrix3 RotationX(float a) {
    return {{{1, 0, 0}, {0, std::cos(a), std::sin(a)}, {0, -std::sin(a), std::cos(a)}}};
}
sMatrix3 RotationY(float a) {
    return {{{std::cos(a), 0, -std::sin(a)}, {0, 1, 0}, {std::sin(a), 0, std::cos(a)}}};
}
sMatrix3 RotationZ(float a) {
    return {{{std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}}};
}
sMatrix3 Multiply(const sMatrix3& a, const sMatrix3& b) {
    sMatrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}
sMatrix3 Transpose(const sMatrix3& a) {
    sMatrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[j][i];
    return r;
}

void ExpectNear(const sMatrix3& actual, const sMatrix3& expected) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(actual.m[i][j], expected.m[i][j], 1e-5f) << "row " << i << " col " << j;
}

TEST(RotationMatrixFromAngles, ZeroAnglesGiveIdentityInBothOrders) {
    for (std::uint8_t order : {0, 1, 2, 255}) {
        ExpectNear(RotationMatrixFromAngles({0, 0, 0}, order), sMatrix3::Identity());
    }
}

TEST(RotationMatrixFromAngles, SingleRotationAboutXIsTheSameInBothOrders) {
    const float h = std::numbers::pi_v<float> / 2;
    const sMatrix3 expected{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}};
    ExpectNear(RotationMatrixFromAngles({h, 0, 0}, 1), expected);
    ExpectNear(RotationMatrixFromAngles({h, 0, 0}, 0), expected);
}

// Order 1 is the column-vector product Rz * Ry * Rx written out; the other order is
// Rx * Ry * Rz. In row-vector form (the transposes of the elementary rotations above) that is
// (Rx Ry Rz)^T and (Rz Ry Rx)^T respectively.
TEST(RotationMatrixFromAngles, MatchesComposedElementaryRotations) {
    const Platform::Vector3 cases[] = {
        {0.3f, -1.1f, 2.0f}, {-2.5f, 0.7f, 0.1f}, {1.0f, 1.0f, 1.0f}};
    for (const Platform::Vector3& a : cases) {
        const sMatrix3 rx = Transpose(RotationX(a.x));
        const sMatrix3 ry = Transpose(RotationY(a.y));
        const sMatrix3 rz = Transpose(RotationZ(a.z));
        ExpectNear(RotationMatrixFromAngles(a, 1), Multiply(Multiply(rz, ry), rx));
        ExpectNear(RotationMatrixFromAngles(a, 7), Multiply(Multiply(rx, ry), rz));
    }
}

TEST(RotationMatrixFromAngles, TwoRotationsDifferBetweenOrders) {
    const float h = std::numbers::pi_v<float> / 2;
    const sMatrix3 a = RotationMatrixFromAngles({0, h, h}, 1);
    const sMatrix3 b = RotationMatrixFromAngles({0, h, h}, 0);
    float difference = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            difference += std::fabs(a.m[i][j] - b.m[i][j]);
    EXPECT_GT(difference, 1.0f);
}

TEST(WorldMatrixFromTransform, ScalesRotatesThenTranslates) {
    const Platform::Matrix w = WorldMatrixFromTransform(sMatrix3::Identity(), {1, 2, 3}, {2, 2, 2});
    const float expected[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(w.m[i][j], expected[i][j]);

    // A vertex on the x axis: scaled by 3, turned a quarter about z onto y, then moved.
    const float h = std::numbers::pi_v<float> / 2;
    const Platform::Matrix t =
        WorldMatrixFromTransform(RotationMatrixFromAngles({0, 0, h}, 1), {10, 20, 30}, {3, 1, 1});
    const float v[4] = {1, 0, 0, 1};
    float out[4] = {};
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k)
            out[j] += v[k] * t.m[k][j];
    // Order 1's first row is (c1 c2, s0 s1 c2 - c0 s2, ...) = (0, -1, 0) for az = pi/2.
    EXPECT_NEAR(out[0], 10.0f, 1e-5f);
    EXPECT_NEAR(out[1], 17.0f, 1e-5f);
    EXPECT_NEAR(out[2], 30.0f, 1e-5f);
    EXPECT_FLOAT_EQ(out[3], 1.0f);
}

TEST(ColorFromFloats, TruncatesAndClamps) {
    struct Case {
        float r, g, b, a;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {1, 0.5f, 0, 1, 0xFFFF7F00u},          {2, -1, 0.25f, 0, 0x00FF003Fu},
        {0.999f, 0, 0, 0, 0x00FE0000u},        {0, 0, 1.0f / 255, 0, 0x00000001u},
        {0, 0, 0, -0.001f, 0x00000000u},       {0, 1e30f, 0, 0, 0x0000FF00u},
        {0, 0, std::nanf(""), 0, 0x00000000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorFromFloats(c.r, c.g, c.b, c.a), c.expected)
            << c.r << " " << c.g << " " << c.b << " " << c.a;
    }
}

} // namespace

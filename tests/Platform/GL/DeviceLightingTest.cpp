// Fixed-function lighting against the lighting equations computed here: ambient, diffuse,
// specular with a local viewer, emissive, attenuation and range, vertex colour as the diffuse
// material, and normals through the inverse transpose without renormalising.
#include <algorithm>
#include <array>

#include <ostream>

#include "DeviceFixture.h"

namespace kvt::test {
namespace {

using namespace Platform;

using Vec = std::array<float, 3>;

// Lights a square facing the camera and compares the centre pixel with the lighting equation
// worked out on the CPU. SetUpScene fixes the transforms and render states, each test then sets
// its material and light, and DrawSquare submits the vertices, so that order has to be kept.
// Lighting is evaluated at the corners and interpolated, which is why the expected values are
// computed for a corner and not for the middle of the square. The scene is symmetric about the
// view axis, so those corner values can stand for the centre.
float Dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
// Needs a vector of non-zero length, since it divides by the length without a check.
Vec Normalised(const Vec& v) {
    const float l = std::sqrt(Dot(v, v));
    return {v[0] / l, v[1] / l, v[2] / l};
}

// Clamping mirrors the saturation of a colour written to the target: a sum of 1.06 becomes 255.
// Rounding is to nearest, so 0.5 becomes 128.
int Channel(float value) {
    return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

class LightingTest : public DeviceTest {
protected:
    // A square of side 2 in the plane z = 4 facing the camera at the origin; the projection maps
    // x and y in [-1, 1] at that depth onto the screen, so every vertex sits symmetrically
    // around the view axis.
    void SetUpScene(float normalScale) {
        Matrix projection{};
        projection.m[0][0] = 4.0f;
        projection.m[1][1] = 4.0f;
        projection.m[2][2] = 0.1f;
        projection.m[2][3] = 1.0f;
        device.SetTransform(TransformType::Projection, projection);
        // World scales the square by normalScale in z only: the inverse transpose scales the
        // normal (0, 0, -1) by 1 / normalScale.
        Matrix world = Matrix::Identity();
        world.m[2][2] = normalScale;
        // The translation cancels the scale at z = 4: scale 2 gives 8 - 4 = 4 and scale 0.5 gives
        // 2 + 2 = 4. The square stays in place and only its normal changes.
        world.m[3][2] = 4.0f - 4.0f * normalScale;
        device.SetTransform(TransformType::World, world);
        device.SetRenderState(RenderState::Lighting, 1);
        device.SetRenderState(RenderState::CullMode, Cull::None);
        // Some tests draw the square several times at the same depth and clear only the colour
        // target in between, so the depth test must not decide whether a later draw shows.
        device.SetRenderState(RenderState::ZEnable, 0);
        UseDiffuse();
    }
    // The vertex format and the stride must change together: 28 bytes with a colour, 24 without.
    // Without a colour in the vertex, the diffuse term comes from the material and the colour
    // argument is ignored.
    void DrawSquare(bool withColour, std::uint32_t colour = 0xFFFFFFFFu) {
        if (withColour) {
            const ColoredNormal v[4] = {{-1, -1, 4, 0, 0, -1, colour},
                                        {1, -1, 4, 0, 0, -1, colour},
                                        {-1, 1, 4, 0, 0, -1, colour},
                                        {1, 1, 4, 0, 0, -1, colour}};
            device.SetFVF(ColoredNormalFvf);
            device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(ColoredNormal));
        } else {
            const NormalVertex v[4] = {{-1, -1, 4, 0, 0, -1},
                                       {1, -1, 4, 0, 0, -1},
                                       {-1, 1, 4, 0, 0, -1},
                                       {1, 1, 4, 0, 0, -1}};
            device.SetFVF(NormalFvf);
            device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(NormalVertex));
        }
    }
    static Material TestMaterial() {
        Material m{};
        // The channels differ so that a swapped channel shows up, and the alpha of 0.5 is what the
        // lit pixel is expected to carry.
        m.diffuse = {0.8f, 0.6f, 0.4f, 0.5f};
        m.ambient = {0.2f, 0.4f, 0.6f, 1.0f};
        m.specular = {0.5f, 0.5f, 0.5f, 1.0f};
        m.emissive = {0.05f, 0.0f, 0.1f, 1.0f};
        m.power = 8.0f;
        return m;
    }
};

TEST_F(LightingTest, DirectionalLightFollowsTheEquation) {
    SetUpScene(1.0f);
    const Material material = TestMaterial();
    device.SetMaterial(material);
    device.SetRenderState(RenderState::Ambient, 0xFF202020u);
    device.SetRenderState(RenderState::SpecularEnable, 1);
    Light light{};
    light.type = LightType::Directional;
    light.diffuse = {0.9f, 0.7f, 0.5f, 1.0f};
    light.ambient = {0.1f, 0.1f, 0.1f, 1.0f};
    light.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    // Already unit length, as 0.36 + 0.64 = 1. The vector towards the light is its negation, which
    // makes N . L 0.8 against the normal (0, 0, -1).
    light.direction = {0.0f, -0.6f, 0.8f};
    ASSERT_EQ(device.SetLight(0, light), S_OK);
    ASSERT_EQ(device.LightEnable(0, true), S_OK);
    DrawSquare(false);

    // Every vertex sees the same light; the highlight uses the local viewer at each corner.
    const Vec n{0, 0, -1};
    const Vec toLight = Normalised({0.0f, 0.6f, -0.8f});
    const float nDotL = std::max(Dot(n, toLight), 0.0f);
    const Vec corner{1, 1, 4};
    const Vec toEye = Normalised({-corner[0], -corner[1], -corner[2]});
    // The highlight differs per corner; the centre pixel blends the four corner values.
    float specular = 0.0f;
    // The strip's shared diagonal crosses the centre and joins (1, -1) to (-1, 1). The light has
    // no x component, so corners mirrored in x match and the mean of those two equals the mean of
    // all four. The powers are about 0.41 for the corners at y = -1 and 0.79 for those at y = 1,
    // averaging 0.60.
    for (const Vec& c : {Vec{-1, -1, 4}, Vec{1, -1, 4}, Vec{-1, 1, 4}, Vec{1, 1, 4}}) {
        const Vec e = Normalised({-c[0], -c[1], -c[2]});
        const Vec h = Normalised({e[0] + toLight[0], e[1] + toLight[1], e[2] + toLight[2]});
        specular += std::pow(std::max(Dot(n, h), 0.0f), material.power) * 0.25f;
    }
    (void)toEye;
    const float ga = 0x20 / 255.0f;
    const float diffuse[3] = {light.diffuse.r, light.diffuse.g, light.diffuse.b};
    const float md[3] = {material.diffuse.r, material.diffuse.g, material.diffuse.b};
    const float ma[3] = {material.ambient.r, material.ambient.g, material.ambient.b};
    const float me[3] = {material.emissive.r, material.emissive.g, material.emissive.b};
    int expected[3];
    for (int i = 0; i < 3; ++i) {
        // For red this is 0.05 + 0.2 * (0.125 + 0.1) + 0.8 * 0.9 * 0.8, about 0.67. The ambient
        // material scales the global and the light's own ambient together.
        const float lit = me[i] + ma[i] * (ga + 0.1f) + md[i] * diffuse[i] * nDotL;
        // The diffuse sum saturates on its own before the highlight is added, and Channel then
        // saturates the total. Clamping just once would differ whenever the first sum exceeds 1.
        expected[i] = Channel(std::min(lit, 1.0f) + 0.5f * 1.0f * specular);
    }
    const Image image = ReadBack();
    EXPECT_TRUE(ColorNear(image.GetPixel(Width / 2, Height / 2),
                          Rgba{expected[0], expected[1], expected[2], Channel(0.5f)}, 3));
}

struct PointCase {
    float range;
    float a0, a1, a2;
};

void PrintTo(const PointCase& c, std::ostream* os) {
    *os << "range " << c.range << " attenuation " << c.a0 << " " << c.a1 << " " << c.a2;
}

class PointLightTest : public LightingTest, public ::testing::WithParamInterface<PointCase> {};

TEST_P(PointLightTest, AttenuatesWithDistanceAndStopsAtTheRange) {
    const PointCase c = GetParam();
    SetUpScene(1.0f);
    Material material{};
    material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    device.SetMaterial(material);
    Light light{};
    light.type = LightType::Point;
    light.diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    light.position = {0.0f, 0.0f, 1.0f};
    light.range = c.range;
    light.attenuation0 = c.a0;
    light.attenuation1 = c.a1;
    light.attenuation2 = c.a2;
    // Slot 2 is used while slots 0 and 1 are left alone, so lights need not fill the slots from
    // the start.
    device.SetLight(2, light);
    device.LightEnable(2, true);
    DrawSquare(false);

    // Each corner is sqrt(1 + 1 + 9) from the light.
    const Vec toLight{-1.0f, -1.0f, -3.0f};
    const float d = std::sqrt(Dot(toLight, toLight));
    // The distance is sqrt(11), about 3.317. The rows give factors of 1, 1 / 1.329 = 0.75, 1 / 1.1
    // = 0.91 and, with range 3, zero.
    const float atten = d > c.range ? 0.0f : 1.0f / (c.a0 + c.a1 * d + c.a2 * d * d);
    // Here 3 / 3.317 = 0.905, the same at each corner. A value taken at the centre itself,
    // straight in front of the light, would be 1.
    const float nDotL = std::max(Dot({0, 0, -1}, Normalised(toLight)), 0.0f);
    const Image image = ReadBack();
    EXPECT_TRUE(ColorNear(image.GetPixel(Width / 2, Height / 2),
                          Rgba{Channel(1.0f * nDotL * atten), Channel(0.5f * nDotL * atten),
                               Channel(0.25f * nDotL * atten), 255},
                          2));
}

INSTANTIATE_TEST_SUITE_P(Attenuation, PointLightTest,
                         ::testing::Values(PointCase{10.0f, 1.0f, 0.0f, 0.0f},
                                           PointCase{10.0f, 0.5f, 0.25f, 0.0f},
                                           PointCase{10.0f, 0.0f, 0.0f, 0.1f},
                                           PointCase{3.0f, 1.0f, 0.0f, 0.0f})); // out of range

TEST_F(LightingTest, VertexColourIsTheDiffuseMaterialAndScaledNormalsStayScaled) {
    struct Case {
        float normalScale;
        bool vertexColour;
    };
    // The fixture resets the device once per test and not once per pass, so each pass sets its
    // transforms, material and light again.
    for (const Case c : {Case{1.0f, true}, Case{2.0f, false}, Case{0.5f, false}}) {
        device.Clear(0, nullptr, ClearFlag::Target, 0, 1.0f, 0);
        SetUpScene(c.normalScale);
        Material material{};
        material.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
        material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
        device.SetMaterial(material);
        device.SetRenderState(RenderState::Ambient, 0xFF000010u);
        Light light{};
        light.type = LightType::Directional;
        light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        light.direction = {0.0f, 0.0f, 1.0f};
        device.SetLight(0, light);
        device.LightEnable(0, true);
        DrawSquare(c.vertexColour, 0xFF40C080u);
        // N . L = 1 / scale: the normal is not renormalised.
        const float nDotL = 1.0f / c.normalScale;
        // A vertex colour replaces only the diffuse term. The ambient term still uses the white
        // ambient material, so blue gains the same 0x10 in every pass.
        const float kd[3] = {c.vertexColour ? 0x40 / 255.0f : 0.5f,
                             c.vertexColour ? 0xC0 / 255.0f : 0.5f,
                             c.vertexColour ? 0x80 / 255.0f : 0.5f};
        const float ga[3] = {0, 0, 0x10 / 255.0f};
        const Image image = ReadBack();
        // Scale 2 gives 0.5 * 0.5 = 0.25, or 64 in red, and scale 0.5 gives 0.5 * 2 = 1, or 255.
        // Renormalised normals would give 128 for both.
        EXPECT_TRUE(ColorNear(image.GetPixel(Width / 2, Height / 2),
                              Rgba{Channel(ga[0] + kd[0] * nDotL), Channel(ga[1] + kd[1] * nDotL),
                                   Channel(ga[2] + kd[2] * nDotL), 255},
                              2))
            << "scale " << c.normalScale;
    }
}

TEST_F(LightingTest, SpotLightConeAndPreTransformedVerticesAreNotLit) {
    SetUpScene(1.0f);
    Material material{};
    material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    device.SetMaterial(material);
    Light light{};
    light.type = LightType::Spot;
    light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.position = {0.0f, 0.0f, 0.0f};
    light.direction = {0.0f, 0.0f, 1.0f};
    light.range = 100.0f;
    light.attenuation0 = 1.0f;
    light.falloff = 1.0f;
    // The corners lie at acos(4 / sqrt(18)) = 19.5 degrees off the axis.
    struct Cone {
        float theta, phi;
        float expected; // spot factor
    };
    const float rho = 4.0f / std::sqrt(18.0f);
    const float thetaHalf = 10.0f * 3.14159265f / 180.0f;
    const float phiHalf = 30.0f * 3.14159265f / 180.0f;
    // The factor runs linearly in the cosine because falloff is 1: (0.943 - 0.866) / (0.985 -
    // 0.866) is about 0.65.
    const float between = (rho - std::cos(phiHalf)) / (std::cos(thetaHalf) - std::cos(phiHalf));
    // Theta and phi are full cone angles, so half of each is compared with the 19.5 degrees. 0.8
    // radians halves to 22.9 degrees, with the corners inside the inner cone; 0.3 halves to 8.6,
    // with them outside the outer one.
    for (const Cone cone : {Cone{0.8f, 1.0f, 1.0f}, Cone{0.2f, 0.3f, 0.0f},
                            Cone{2 * thetaHalf, 2 * phiHalf, between}}) {
        device.Clear(0, nullptr, ClearFlag::Target, 0, 1.0f, 0);
        light.theta = cone.theta;
        light.phi = cone.phi;
        device.SetLight(0, light);
        device.LightEnable(0, true);
        DrawSquare(false);
        // The light sits at the eye, so the angle at the surface equals the angle off the cone
        // axis and one cosine serves for both.
        const float nDotL = rho;
        const int v = Channel(nDotL * cone.expected);
        EXPECT_TRUE(ColorNear(ReadBack().GetPixel(Width / 2, Height / 2), Rgba{v, v, v, 255}, 2))
            << cone.theta;
    }
    // Lighting stays on, but pre-transformed vertices keep their own colour.
    DrawScreenRect(-0.5f, -0.5f, 9.5f, 9.5f, 0xFF123456u);
    // Compared exactly, without a tolerance, because no lighting arithmetic may touch this colour.
    EXPECT_EQ(ReadBack().GetPixel(4, 4), 0xFF123456u);
}

} // namespace
} // namespace kvt::test

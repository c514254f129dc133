// The shipped camera path, evaluated through the timeline's own slices at a table of times in
// every part, must have the objects the sequence shows then in front of the camera and inside
// its view: the growing flowers and lines and the title tag, the clouds and the row of flowers,
// the towers inside the letterbox band, the cube volumes, and every greetings tag whole and
// upright while it is painted.
#include "Engine/CK3DObject.h"
#include "Engine/CKCamera.h"
#include "Engine/EngineMath.h"
#include "FX/CKFxCubeVolume.h"
#include "FX/CKFxGreeble.h"
#include "FX/CKFxLinePainter.h"
#include "FX/CKFxPathFlower.h"
#include "FX/SceneDrawing.h"
#include "Platform/GL/MatrixMath.h"
#include "Timeline/CKTimeLineSlice.h"
#include "Timeline/CameraSplines.h"
#include "Timeline/sSliceList.h"
#include "tools/camgen/CameraScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Platform::Matrix;
using Platform::Vector3;

constexpr float kPi = 3.1415927f;
const std::string kCameraFile = std::string(KVT_OUTPUT_DIR) + "/data/camera.dat";
const std::string kTagsDir = std::string(KVT_OUTPUT_DIR) + "/tags/";

float Beat(double b) {
    return CameraScript::BeatToSeconds(b, 183.0);
}

// The value a sequence slice from start to end, k0 to k1 with further keys, gives its variable
// at t, through the timeline's own interpolation (outside its range a linear or cosine slice
// holds its end values).
float SliceValue(float t, float start, float end, float k0, float k1, std::int32_t mode,
                 std::initializer_list<std::pair<float, float>> keys = {}) {
    sSliceList list;
    auto* slice = new CKTimeLineSlice<float>();
    float value = 0.0f;
    initValueSlice(&value, slice, &list, start, end, k0, k1, mode);
    for (const auto& [time, key] : keys)
        slice->insertKey(time, key);
    applySlices(&list, t);
    return value;
}

float CosineProgress(float t, float start, float end) {
    return SliceValue(t, start, end, 0.0f, 1.0f, kSliceModeCosine);
}

Vector3 Add(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// The camera's view as the free camera makes it every frame from its position and angles.
Matrix ViewOf(const CKCamera& camera) {
    const Vector3 a = camera.m_rotation;
    auto rotateX = [](Vector3 v, float t) {
        return Vector3{v.x, v.y * std::cos(t) - v.z * std::sin(t),
                       v.y * std::sin(t) + v.z * std::cos(t)};
    };
    auto rotateY = [](Vector3 v, float t) {
        return Vector3{v.x * std::cos(t) + v.z * std::sin(t), v.y,
                       -v.x * std::sin(t) + v.z * std::cos(t)};
    };
    auto rotateZ = [](Vector3 v, float t) {
        return Vector3{v.x * std::cos(t) - v.y * std::sin(t), v.x * std::sin(t) + v.y * std::cos(t),
                       v.z};
    };
    Vector3 forward = rotateZ(rotateY(rotateX({0, 0, 1}, a.x), a.y), a.z);
    Vector3 up = rotateZ(rotateY(rotateX({0, 1, 0}, a.x), a.y), a.z);
    forward = Platform::Vec3Normalize(forward);
    const Vector3 right = Platform::Vec3Normalize(Platform::Vec3Cross(up, forward));
    up = Platform::Vec3Normalize(Platform::Vec3Cross(forward, right));
    const Vector3 p = camera.m_position;
    return Matrix{{{right.x, up.x, forward.x, 0.0f},
                   {right.y, up.y, forward.y, 0.0f},
                   {right.z, up.z, forward.z, 0.0f},
                   {-Platform::Vec3Dot(p, right), -Platform::Vec3Dot(p, up),
                    -Platform::Vec3Dot(p, forward), 1.0f}}};
}

// Where a world point lands on the screen: x, y in -1 .. 1 inside the view, and whether it lies
// between the near and far planes in front of the camera.
struct ScreenPoint {
    float x, y;
    bool inDepth;
};

struct CameraPose {
    Vector3 m_position;
    Vector3 m_rotation;
};

struct View {
    float t = 0.0f;
    CameraPose camera;
    Matrix viewProjection{};

    ScreenPoint Project(Vector3 world) const {
        const Platform::Vector4 clip =
            Platform::Vec4Transform({world.x, world.y, world.z, 1.0f}, viewProjection);
        if (clip.w <= 0.0f)
            return {0.0f, 0.0f, false};
        return {clip.x / clip.w, clip.y / clip.w, clip.z >= 0.0f && clip.z <= clip.w};
    }
    // Inside the picture with a margin; the band limits how far from the middle a point may lie
    // vertically (the letterbox leaves the middle two thirds).
    bool Inside(Vector3 world, float margin = 0.95f, float band = 1.0f) const {
        const ScreenPoint s = Project(world);
        return s.inDepth && std::fabs(s.x) <= margin && std::fabs(s.y) <= margin * band;
    }
    std::string Describe(Vector3 world) const {
        const ScreenPoint s = Project(world);
        char text[256];
        std::snprintf(text, sizeof text,
                      "t %.3f s (beat %.1f), point (%.2f, %.2f, %.2f) at screen (%.2f, %.2f)%s; "
                      "camera (%.2f, %.2f, %.2f) angles (%.3f, %.3f, %.3f)",
                      t, t * 183.0 / 60.0, world.x, world.y, world.z, s.x, s.y,
                      s.inDepth ? "" : " outside the depth range", camera.m_position.x,
                      camera.m_position.y, camera.m_position.z, camera.m_rotation.x,
                      camera.m_rotation.y, camera.m_rotation.z);
        return text;
    }
};

// The camera splines of the file, driving a camera, evaluated at times given in ascending order
// (the slices' searches run forwards, as they do while the production plays).
class CameraPath {
public:
    CameraPath() {
        const sCameraTargets targets{&m_camera.m_position.x, &m_camera.m_position.y,
                                     &m_camera.m_position.z, &m_camera.m_rotation.x,
                                     &m_camera.m_rotation.y, &m_camera.m_rotation.z};
        m_loaded = loadCameraSplineFile(&m_list, CKWString::FromUtf8(kCameraFile), targets) == S_OK;
    }
    bool Loaded() const { return m_loaded; }

    View At(float t) {
        applySlices(&m_list, t);
        View view;
        view.t = t;
        view.camera = {m_camera.m_position, m_camera.m_rotation};
        const Matrix projection = Platform::MatrixPerspectiveFovLH(
            1.0471975803375244f, 1.7777777910232544f, 0.001f, 100.0f);
        view.viewProjection = Platform::MatrixMultiply(ViewOf(m_camera), projection);
        return view;
    }

private:
    CKCamera m_camera;
    sSliceList m_list;
    bool m_loaded = false;
};

// Every view of the whole run at these times, in order.
std::map<float, View> Views(std::vector<float> times) {
    std::sort(times.begin(), times.end());
    CameraPath path;
    EXPECT_TRUE(path.Loaded()) << kCameraFile;
    std::map<float, View> views;
    for (float t : times)
        views.emplace(t, path.At(t));
    return views;
}

std::vector<float> BeatTimes(std::initializer_list<double> beats) {
    std::vector<float> times;
    for (double b : beats)
        times.push_back(Beat(b));
    return times;
}

// The world transform of a scene object placed as the sequence places it.
Matrix WorldOf(Vector3 position, Vector3 angles, Vector3 scale) {
    return WorldMatrixFromTransform(RotationMatrixFromAngles(angles, 0), position, scale);
}

Vector3 Transform(Vector3 local, const Matrix& world) {
    return Platform::Vec3TransformCoord(local, world);
}

// A painted tag: its path file and the ribbon corners of each built segment, in painting order.
struct Tag {
    std::vector<Vector3> centres; // per built segment, the end point in object space
    std::vector<Vector3> corners; // per built segment, its four outer corners in object space
    bool loaded = false;
};

Tag LoadTag(const std::string& file, float halfWidth, float depth) {
    Tag tag;
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), {}};
    if (b.size() < 2)
        return tag;
    const std::size_t n = std::min<std::size_t>(b[0] | b[1] << 8, (b.size() - 2) / 4);
    std::vector<std::pair<float, float>> points;
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<std::int16_t>(b[2 + 4 * i] | b[3 + 4 * i] << 8);
        const auto y = static_cast<std::int16_t>(b[4 + 4 * i] | b[5 + 4 * i] << 8);
        points.emplace_back(x, y);
    }
    auto marker = [&](std::size_t k) { return points[k].first == -1 && points[k].second == -1; };
    // The painter builds no segment out of a stroke's first point nor into a marker.
    bool first = true;
    for (std::size_t j = 1; j < points.size(); ++j) {
        if (marker(j)) {
            if (j + 1 == points.size())
                break;
            ++j;
            continue;
        }
        if (!first) {
            const float y = (points[j].second - 150.0f) / 500.0f;
            const float xr = (points[j].first - 500.0f + halfWidth) / 500.0f;
            const float xl = (points[j].first - 500.0f - halfWidth) / 500.0f;
            const float zb = -depth / 500.0f;
            tag.centres.push_back({(points[j].first - 500.0f) / 500.0f, y, 0.0f});
            for (Vector3 c :
                 {Vector3{xr, y, 0}, Vector3{xl, y, 0}, Vector3{xr, y, zb}, Vector3{xl, y, zb}})
                tag.corners.push_back(c);
        }
        first = false;
    }
    tag.loaded = !tag.centres.empty();
    return tag;
}

// The corners painted at a progress: the painter draws the first progress x 8N triangles, eight
// to a built segment, N being the file's point count (here approximated by built segments).
std::size_t PaintedSegments(const Tag& tag, float progress) {
    return std::min(tag.centres.size(),
                    static_cast<std::size_t>(progress * static_cast<float>(tag.centres.size())));
}

// The graffiti's world transform: it throbs in depth with the level and in size with the pulse.
Matrix GraffitiWorld(Vector3 position, Vector3 scale, float level, float pulse) {
    return WorldOf({position.x, position.y, position.z + level + (pulse - 0.5f) * 0.1f},
                   {kPi, 0.0f, 0.0f}, {scale.x + 0.05f * pulse, scale.y + 0.05f * pulse, scale.z});
}

// The music's level and pulse change a tag's depth and size; the camera must hold it at both
// ends of what they do.
constexpr float kLevels[] = {0.0f, 0.5f};
constexpr float kPulses[] = {0.0f, 1.0f};

std::vector<Vector3> FlowerTips(std::int32_t seedOffset, float progress, Vector3 position) {
    std::vector<Vector3> tips;
    for (std::int32_t i = 0; i < 25; ++i) {
        CKFxPathFlower flower;
        flower.m_seed = i * (i + 2) + seedOffset;
        flower.m_amplitudeX = flower.m_amplitudeY = flower.m_amplitudeZ = 2.0f;
        flower.generatePath(100);
        const std::int32_t n = flower.m_pointCount;
        const std::int32_t k =
            std::clamp(static_cast<std::int32_t>(progress * static_cast<float>(n)), 0, n - 1);
        const sPathPoint& p = flower.m_points[k];
        tips.push_back(Add(position, {p.x * 0.001f, p.y * 0.001f, p.z * 0.001f}));
    }
    return tips;
}

std::vector<Vector3> LineTips(float progress) {
    std::vector<Vector3> tips;
    for (std::int32_t i = 0; i < 50; ++i) {
        CKFxLinePainter line;
        line.m_seed = 1200 + i;
        line.m_amplitude = {2.0f, 2.0f, 2.0f};
        line.generatePath(100);
        const std::int32_t n = line.m_pointCount;
        const std::int32_t k =
            std::clamp(static_cast<std::int32_t>(progress * static_cast<float>(n)), 0, n - 1);
        tips.push_back(Add({0.0f, 0.0f, 3.0f}, line.m_points[k]));
    }
    return tips;
}

// How many of the points the view holds.
float ShareInside(const View& view, const std::vector<Vector3>& points) {
    const auto inside = std::count_if(points.begin(), points.end(),
                                      [&](Vector3 p) { return view.Inside(p, 1.0f); });
    return static_cast<float>(inside) / static_cast<float>(points.size());
}

class CameraFramingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SceneDrawing::SetDetailFactor(1.0f); }
};

TEST_F(CameraFramingTest, OpeningFramesTheGrowingFlowersLinesAndTheTitleBeingPainted) {
    const Tag title = LoadTag(kTagsDir + "kvt_demo2.bin", 10.0f, 50.0f);
    ASSERT_TRUE(title.loaded);
    const auto views =
        Views(BeatTimes({2, 12, 24, 40, 56, 72, 88, 96, 104, 112, 120, 130, 140, 150, 158}));
    for (const auto& [t, view] : views) {
        SCOPED_TRACE(view.Describe({0, 0, 3}));
        // Flowers A, lines A from the start, flowers B from beat 92: their roots and most of the
        // growing tips. While the title is painted the camera holds it close, inside the tangle,
        // and a good part of the tips lies round the picture's edge.
        const float tips = t >= Beat(104) && t <= Beat(140) ? 0.3f : 0.6f;
        EXPECT_TRUE(view.Inside({0.0f, 0.0f, 3.0f})) << view.Describe({0, 0, 3});
        EXPECT_GE(ShareInside(view, FlowerTips(0, CosineProgress(t, Beat(0), Beat(100)),
                                               {0.0f, 0.0f, 3.0f})),
                  tips);
        EXPECT_GE(ShareInside(view, LineTips(CosineProgress(t, Beat(0), Beat(120)))), tips);
        if (t >= Beat(92)) {
            EXPECT_GE(ShareInside(view, FlowerTips(1233, CosineProgress(t, Beat(92), Beat(140)),
                                                   {0.0f, 0.0f, 3.0f})),
                      tips);
            // Particle cloud A rises round its centre from beat 92.
            EXPECT_TRUE(view.Inside({0.0f, -5.0f, 10.0f})) << view.Describe({0, -5, 10});
        }
        if (t < Beat(94))
            continue;
        // The title tag: every stroke painted so far, whole, with the nib's width and depth.
        const std::size_t painted = PaintedSegments(title, CosineProgress(t, Beat(94), Beat(140)));
        for (float level : kLevels) {
            for (float pulse : kPulses) {
                const Matrix world = GraffitiWorld({0, 1, 0}, {3.5f, 3.5f, 3.0f}, level, pulse);
                for (std::size_t c = 0; c < painted * 4; ++c) {
                    const Vector3 p = Transform(title.corners[c], world);
                    ASSERT_TRUE(view.Inside(p)) << "title tag " << view.Describe(p);
                }
                // Read from the front, the right way round and, while it is painted, across a good
                // part of the picture.
                const ScreenPoint left = view.Project(Transform({-0.9f, 0, 0}, world));
                const ScreenPoint right = view.Project(Transform({0.9f, 0, 0}, world));
                if (t <= Beat(140)) {
                    EXPECT_GT(right.x - left.x, 0.6f) << "title tag small at " << t;
                }
                EXPECT_LT(std::fabs(right.y - left.y), 0.1f * (right.x - left.x));
                EXPECT_LT(view.camera.m_position.z, level - 0.05f) << "camera behind the title";
            }
        }
    }
}

TEST_F(CameraFramingTest, CloudsAndCityFrameTheCloudsAndTheRowsOfFlowers) {
    const auto views = Views(BeatTimes({161, 166, 172, 180, 188, 196, 204, 212, 220}));
    for (const auto& [t, view] : views) {
        const float u = (t - Beat(160)) / (Beat(222) - Beat(160));
        for (Vector3 cloud :
             {Vector3{0.0f, -5.0f + 10.0f * u, 10.0f}, Vector3{0.0f, 5.0f - 10.0f * u, 10.0f}})
            EXPECT_TRUE(view.Inside(cloud)) << "cloud " << view.Describe(cloud);
        for (int i = 0; i < 25; ++i) {
            const float start = Beat(160 + i);
            if (t < start)
                continue;
            // Flowers B stand together at (5, 0, 7) and grow one after another.
            EXPECT_TRUE(view.Inside({5.0f, 0.0f, 7.0f})) << view.Describe({5, 0, 7});
            // Flowers C stand in a row towards the camera, growing until beat 216.
            const Vector3 root{2.0f, 0.0f, 23.0f - static_cast<float>(i)};
            if (t < Beat(216)) {
                EXPECT_TRUE(view.Inside(root)) << "flower C " << i << " " << view.Describe(root);
            }
        }
        EXPECT_GE(ShareInside(view, FlowerTips(1233, CosineProgress(t, Beat(160), Beat(200)),
                                               {5.0f, 0.0f, 7.0f})),
                  0.5f)
            << view.Describe({5, 0, 7});
    }
}

// The share of the world points of a mesh's vertices that the view holds.
template <typename Vertex>
float ShareOfMeshInside(const View& view, const Vertex* vertices, std::size_t count,
                        const Matrix& world, float band) {
    std::size_t inside = 0;
    for (std::size_t v = 0; v < count; ++v) {
        const Vector3 p = Transform({vertices[v].x, vertices[v].y, vertices[v].z}, world);
        inside += view.Inside(p, 1.0f, band);
    }
    return static_cast<float>(inside) / static_cast<float>(count);
}

TEST_F(CameraFramingTest, TowersStayInsideTheLetterboxBand) {
    constexpr float kBand = 2.0f / 3.0f;
    const auto views =
        Views(BeatTimes({223, 232, 244, 256, 268, 280, 292, 300, 312, 324, 332, 339}));
    // The towers' drawn boxes as the greeble builds them for the phase and radius swing the
    // sequence gives them then (the wireframe tower follows the solid one's phase).
    constexpr std::size_t kDrawnVertices = CKFxGreeble::kDrawnPrimitives / 12 * 24;
    std::vector<sColoredVertexNormal> mesh(CKFxGreeble::kVertexCount);
    for (const auto& [t, view] : views) {
        const float phase = SliceValue(
            t, Beat(222), Beat(340), 0.0f, 78.53982f, kSliceModeLinear,
            {{Beat(256.5), 12.566371f}, {Beat(294), 14.137167f}, {Beat(320), 62.831856f}});
        const float swing =
            SliceValue(t, Beat(222), Beat(340), 0.0f, 1.0f, kSliceModeCosine, {{Beat(294), 1.0f}});
        CKFxGreeble::BuildVertices(mesh.data(), {1, 1, 1}, phase, 0.6f, swing,
                                   CKFxGreeble::kSolidColor);
        EXPECT_GE(ShareOfMeshInside(view, mesh.data(), kDrawnVertices,
                                    WorldOf({0, 0, 5}, {0, 0, 0}, {2, 2, 2}), kBand),
                  0.9f)
            << "greeble A " << view.Describe({0, 0, 5});
        if (t >= Beat(294)) {
            EXPECT_GE(ShareOfMeshInside(view, mesh.data(), kDrawnVertices,
                                        WorldOf({0, -0.1f, 3}, {0, 0, 0}, {2.2f, 2.2f, 2.2f}),
                                        kBand),
                      0.9f)
                << "greeble B " << view.Describe({0, -0.1f, 3});
        }
    }
}

TEST_F(CameraFramingTest, CubeVolumesAreFramedWhileTheyPulse) {
    const auto views = Views(BeatTimes(
        {341, 350, 362, 374, 386, 398, 410, 422, 429, 434, 437, 440, 480, 560, 640, 720, 748}));
    // The cubes as the volume builds them from the clock, blob radius and turn the sequence
    // gives it then; the beat pulse pulls the clock back by up to one. In the finale the camera
    // frames the greetings tags in front of cube volume B, which is wider than the view there:
    // most of it is still seen.
    std::vector<float> field(1000000);
    std::vector<sColoredVertexNormal> cubes(CKFxCubeVolume::kMaxCubes * 24);
    std::vector<std::uint16_t> indices(CKFxCubeVolume::kMaxCubes * 36);
    const float end = 246.0f;
    for (const auto& [t, view] : views) {
        const bool first = t <= Beat(438);
        const float clock = first ? SliceValue(t, Beat(340), Beat(438), 0.0f, 100.0f,
                                               kSliceModeCubic, {{Beat(378), 80.0f}})
                                  : SliceValue(t, Beat(438), end, 0.0f, 100.0f, kSliceModeCubic);
        const float radius = first
                                 ? SliceValue(t, Beat(340), Beat(438), 0.0f, 0.0f, kSliceModeCosine,
                                              {{Beat(350), 1.0f}, {Beat(420), 1.0f}})
                                 : 1.0f;
        const Vector3 turn =
            first ? Vector3{SliceValue(t, Beat(340), Beat(438), 0.0f, 6.2831855f, kSliceModeCosine),
                            SliceValue(t, Beat(340), Beat(438), 0.0f, 9.424778f, kSliceModeCosine),
                            0.0f}
                  : Vector3{0.0f, 0.0f, 0.0f};
        const Matrix world = WorldOf({0.0f, 0.0f, first ? 6.0f : 3.0f}, turn, {3, 3, 3});
        for (float pulse : kPulses) {
            CKFxCubeVolume::SampleField(clock - pulse, radius, field.data());
            const std::int32_t count =
                CKFxCubeVolume::BuildCubes(field.data(), {1, 1, 1}, cubes.data(), indices.data());
            if (count == 0)
                continue;
            EXPECT_GE(ShareOfMeshInside(view, cubes.data(), static_cast<std::size_t>(count) * 24,
                                        world, 1.0f),
                      first ? 0.9f : 0.75f)
                << (first ? "cube volume A " : "cube volume B ") << view.Describe({0, 0, 6});
        }
        if (!first) {
            EXPECT_TRUE(view.Inside({0, 0, 3})) << "cube volume B " << view.Describe({0, 0, 3});
            EXPECT_TRUE(view.Inside({0, -5, 10})) << "cloud B " << view.Describe({0, -5, 10});
        }
    }
}

TEST_F(CameraFramingTest, EveryGreetingsTagIsWholeUprightAndLargeWhilePainted) {
    // Tag i is on from 141.5 + 1.2 i s for five seconds, painted from one second after it comes
    // on to two seconds before it goes, and rises from y -3 to 5.5 meanwhile: the whole tag is
    // checked at five times of its painting.
    std::vector<float> times;
    for (int i = 0; i < 81; ++i) {
        const float on = static_cast<float>(141.5 + 1.2000000476837158 * i);
        for (float s : {1.0f, 1.5f, 2.0f, 2.5f, 3.0f})
            times.push_back(on + s);
    }
    const auto views = Views(times);
    // The demo's table of greetings tag files, in order.
    std::vector<std::string> files;
    std::stringstream list(KVT_GREETING_FILES);
    for (std::string name; std::getline(list, name, '|');)
        files.push_back(name);
    ASSERT_EQ(files.size(), 81u);
    for (int i = 0; i < 81; ++i) {
        const Tag tag = LoadTag(kTagsDir + files[i] + ".bin", 13.0f, 50.0f);
        ASSERT_TRUE(tag.loaded) << files[i];
        const float on = static_cast<float>(141.5 + 1.2000000476837158 * i);
        for (float s : {1.0f, 1.5f, 2.0f, 2.5f, 3.0f}) {
            const float t = on + s;
            const View& view = views.at(t);
            const float y = SliceValue(t, on, on + 5.0f, -3.0f, 5.5f, kSliceModeCubic);
            for (float level : kLevels) {
                for (float pulse : kPulses) {
                    const Matrix world =
                        GraffitiWorld({0.7f, y, -0.5f}, {4, 4, 0.1f}, level, pulse);
                    float left = 2.0f, right = -2.0f, bottom = 2.0f, top = -2.0f;
                    for (Vector3 corner : tag.corners) {
                        const Vector3 p = Transform(corner, world);
                        ASSERT_TRUE(view.Inside(p)) << "greetings tag " << i << " (" << files[i]
                                                    << ") " << view.Describe(p);
                        const ScreenPoint sp = view.Project(p);
                        left = std::min(left, sp.x);
                        right = std::max(right, sp.x);
                        bottom = std::min(bottom, sp.y);
                        top = std::max(top, sp.y);
                    }
                    // Seen from the front, upright and not mirrored: the path's x runs to the
                    // right of the screen and its smaller y (the tops of the letters) upwards.
                    const ScreenPoint a = view.Project(Transform({-0.5f, 0, 0}, world));
                    const ScreenPoint b = view.Project(Transform({0.5f, 0, 0}, world));
                    const ScreenPoint up = view.Project(Transform({0, -0.2f, 0}, world));
                    EXPECT_LT(a.x, b.x) << "tag " << i << " mirrored at " << t;
                    EXPECT_GT(up.y, a.y + (b.y - a.y) * 0.5f) << "tag " << i << " upside down";
                    EXPECT_LT(std::fabs(b.y - a.y), 0.1f * (b.x - a.x)) << "tag " << i << " tilted";
                    EXPECT_LT(view.camera.m_position.z, -0.5f + level - 0.05f)
                        << "camera behind tag " << i;
                    // Large enough to read: over a third of the picture's width and a sixteenth
                    // of its height.
                    EXPECT_GT(right - left, 0.66f) << "tag " << i << " small at " << t;
                    EXPECT_GT(top - bottom, 0.12f) << "tag " << i << " low at " << t;
                }
            }
        }
    }
}

} // namespace

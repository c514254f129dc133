/*
 * Follows the cube volume from its beat-driven clock to pixels. The clock places six blobs, the
 * blobs are summed into a field on a 15 x 15 x 15 grid, and grid points with a strong enough value
 * become cubes whose size and alpha grow with that value. The early tests call these static steps
 * one by one on plain arrays. The later ones go through Init, Update and Render, and the last
 * feeds in pulses from a beat file to show that the clock stands still without them.
 */
#include "FX/CKFxCubeVolume.h"

#include "Engine/CKD3DTexture.h"
#include "Engine/CKD3DWindow.h"

#include "FxGeometryFrame.h"

#include "Generic/CKSyncMaster.h"

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The field is stored with x slowest and z fastest: Cell(10, 7, 7) is (150 + 7) * 15 + 7 = 2362.
constexpr int Cell(int x, int y, int z) {
    return (x * 15 + y) * 15 + z;
}

// Output of one build. The arrays are sized for the most cubes a build can give, so just the first
// count cubes, 24 vertices and 36 indices apiece, hold results.
struct sCubes {
    std::vector<sColoredVertexNormal> vertices =
        std::vector<sColoredVertexNormal>(CKFxCubeVolume::kVertexCapacity);
    std::vector<std::uint16_t> indices = std::vector<std::uint16_t>(36 * CKFxCubeVolume::kMaxCubes);
    int count = 0;
};

sCubes Build(const std::vector<float>& field,
             Platform::Vector3 color = {0.15686275f, 0.3529412f, 0.5882353f}) {
    sCubes cubes;
    cubes.count = CKFxCubeVolume::BuildCubes(field.data(), color, cubes.vertices.data(),
                                             cubes.indices.data());
    return cubes;
}

TEST(CKFxCubeVolumeTest, GridCoordinates) {
    // Points lie 0.2666667 apart with index 7 in the middle, so index 10 is at 3 * 0.2666667 =
    // 0.8.
    EXPECT_FLOAT_EQ(CKFxCubeVolume::GridCoordinate(0), -1.8666667f);
    EXPECT_FLOAT_EQ(CKFxCubeVolume::GridCoordinate(14), 1.8666667f);
    EXPECT_NEAR(CKFxCubeVolume::GridCoordinate(10), 0.8f, 1e-6f);
    EXPECT_NEAR(CKFxCubeVolume::GridCoordinate(7), 0.0f, 1e-6f);
}

TEST(CKFxCubeVolumeTest, WithoutBeatsFourBlobsSitRightAndTwoLeft) {
    Platform::Vector3 blobs[CKFxCubeVolume::kBlobs];
    CKFxCubeVolume::BlobCentres(0.0f, blobs);
    int right = 0, left = 0;
    for (const auto& b : blobs) {
        EXPECT_EQ(b.y, 0.0f);
        EXPECT_EQ(b.z, 0.0f);
        // The comparison adds 1 or 0. It is exact, so a blob even slightly off its resting place
        // is counted on neither side.
        right += b.x == 1.0f;
        left += b.x == -1.0f;
    }
    EXPECT_EQ(right, 4);
    EXPECT_EQ(left, 2);

    std::vector<float> field(CKFxCubeVolume::kGridPoints);
    // Clock 0 and radius 1. A blob's share falls off with distance: from x = 1 to 0.8 is 0.2,
    // which leaves 0.8, while the two blobs at -1 are 1.8 away and add nothing.
    CKFxCubeVolume::SampleField(0.0f, 1.0f, field.data());
    // (0.8, 0, 0): four contributions of 0.8, clamped to 1.
    EXPECT_EQ(field[Cell(10, 7, 7)], 1.0f);
    // The far corner is more than one radius from every blob.
    EXPECT_EQ(field[Cell(0, 0, 0)], 0.0f);
    const sCubes cubes = Build(field);
    ASSERT_GT(cubes.count, 0);
    bool found = false;
    for (int n = 0; n < cubes.count; ++n) {
        // Cubes are packed in the order they are found, so the one at (0.8, 0, 0) has to be
        // searched for. Vertices 0 and 4 are opposite corners, so half their sum is the centre and
        // half their difference is half the edge.
        const auto& v = cubes.vertices[24 * n];
        const auto& w = cubes.vertices[24 * n + 4]; // (x+, y+, z+)
        if (std::abs((v.x + w.x) / 2 - 0.8f) < 1e-5f && std::abs(v.y + w.y) < 1e-5f &&
            std::abs(v.z + w.z) < 1e-5f) {
            // A field value of 1 gives a half edge of one whole grid step, so full neighbours
            // overlap.
            EXPECT_NEAR((w.x - v.x) / 2, 0.26666668f, 1e-6f);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST(CKFxCubeVolumeTest, ThresholdSizeAndColourOfACube) {
    std::vector<float> field(CKFxCubeVolume::kGridPoints, 0.0f);
    // One value just under the threshold and one right on it: 0.05 itself still makes a cube,
    // 0.049 does not.
    field[Cell(1, 2, 3)] = 0.049f;
    field[Cell(4, 5, 6)] = 0.05f;
    const sCubes cubes = Build(field);
    ASSERT_EQ(cubes.count, 1);
    EXPECT_EQ(CKFxCubeVolume::CountCubes(field.data()), 1);
    const float h = 0.05f * 0.26666668f;
    const float cx = CKFxCubeVolume::GridCoordinate(4), cy = CKFxCubeVolume::GridCoordinate(5),
                cz = CKFxCubeVolume::GridCoordinate(6);
    EXPECT_NEAR(h, 0.0133f, 1e-4f);
    // Alpha the integer part of h * 255 (3), then 40, 90, 150.
    const std::uint32_t color = 0x03285A96;
    struct {
        int sx, sy, sz;
        float nx, ny, nz;
    } const expected[24] = {
        {-1, -1, -1, -1, 0, 0}, {-1, -1, 1, -1, 0, 0}, {-1, 1, 1, -1, 0, 0}, {-1, 1, -1, -1, 0, 0},
        {1, 1, 1, 1, 0, 0},     {1, 1, -1, 1, 0, 0},   {1, -1, -1, 1, 0, 0}, {1, -1, 1, 1, 0, 0},
        {-1, -1, -1, 0, -1, 0}, {-1, -1, 1, 0, -1, 0}, {1, -1, 1, 0, -1, 0}, {1, -1, -1, 0, -1, 0},
        {1, 1, -1, 0, 1, 0},    {1, 1, 1, 0, 1, 0},    {-1, 1, 1, 0, 1, 0},  {-1, 1, -1, 0, 1, 0},
        {-1, -1, -1, 0, 0, -1}, {-1, 1, -1, 0, 0, -1}, {1, 1, -1, 0, 0, -1}, {1, -1, -1, 0, 0, -1},
        {1, -1, 1, 0, 0, 1},    {1, 1, 1, 0, 0, 1},    {-1, 1, 1, 0, 0, 1},  {-1, -1, 1, 0, 0, 1},
    };
    for (int v = 0; v < 24; ++v) {
        const auto& out = cubes.vertices[v];
        SCOPED_TRACE(v);
        // Compared exactly, so the corners must come from the same float steps as here, centre
        // minus or plus h. Working from a rounded edge length could fail in the last bit.
        EXPECT_EQ(out.x, expected[v].sx < 0 ? cx - h : cx + h);
        EXPECT_EQ(out.y, expected[v].sy < 0 ? cy - h : cy + h);
        EXPECT_EQ(out.z, expected[v].sz < 0 ? cz - h : cz + h);
        EXPECT_EQ(out.nx, expected[v].nx);
        EXPECT_EQ(out.ny, expected[v].ny);
        EXPECT_EQ(out.nz, expected[v].nz);
        EXPECT_EQ(out.color, color);
    }
    for (int f = 0; f < 6; ++f) {
        const int q = 4 * f;
        // Two triangles that share the diagonal from q to q + 2; the second face gives 4, 5, 6, 6,
        // 7, 4. This is not the index pattern that BoxLayout writes.
        const int face[6] = {q, q + 1, q + 2, q + 2, q + 3, q};
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(cubes.indices[6 * f + k], face[k]);
        }
    }
}

TEST(CKFxCubeVolumeTest, EmptyFieldGivesNoCubesAndAFullOneStopsAtTheCap) {
    std::vector<float> field(CKFxCubeVolume::kGridPoints);
    // Blob radius 0: no blob reaches any point.
    CKFxCubeVolume::SampleField(0.0f, 0.0f, field.data());
    EXPECT_EQ(Build(field).count, 0);

    std::fill(field.begin(), field.end(), 1.0f);
    const sCubes full = Build(field);
    // The grid has 3375 points, more than the cap of 2666, so both functions must stop there. The
    // last index is 24 * 2665 + 20 = 63980, still within 16 bits.
    EXPECT_EQ(full.count, 2666);
    EXPECT_EQ(CKFxCubeVolume::CountCubes(field.data()), 2666);
    EXPECT_EQ(full.indices[36 * 2665 + 35], 24 * 2665 + 20);
}

TEST(CKFxCubeVolumeTest, RenderStatesAndTheDepthWriteSwitch) {
    CKD3DWindow window(nullptr);
    CKD3DTexture alien;
    CKFxCubeVolume a;
    CKFxCubeVolume b;
    // Colour and switch are set before Init, because Init carries them into the render state
    // block. A switch texture turns depth writing off but is not itself bound: stage 0 stays
    // without a texture.
    b.m_color = {0.1f, 0.1f, 0.1f};
    b.m_depthWriteSwitch = &alien;
    a.Init(&window);
    b.Init(&window);
    EXPECT_EQ(a.m_renderStateBlock.m_depthWrite, 1);
    EXPECT_EQ(b.m_renderStateBlock.m_depthWrite, 0);
    EXPECT_EQ(b.m_renderStateBlock.m_material.diffuse.r, 0.1f);
    EXPECT_EQ(b.m_renderStateBlock.m_stages[0].texture, nullptr);
    const CKRenderStateBlock& s = a.m_renderStateBlock;
    EXPECT_EQ(s.m_alphaBlendingOn, 1);
    EXPECT_EQ(s.m_sourceBlend, 2);
    EXPECT_EQ(s.m_destinationBlend, 2);
    EXPECT_EQ(s.m_lightingOn, 1);
    EXPECT_EQ(s.m_specular, 0.0f);
    EXPECT_EQ(s.m_material.diffuse.b, 0.5882353f);
    EXPECT_EQ(s.m_fillMode, 3);
    EXPECT_EQ(s.m_cullMode, 1);
}

TEST(CKFxCubeVolumeTest, ClockRunsBackOnThePulse) {
    CKFxCubeVolume volume;
    volume.m_scale = {1, 1, 1};
    float spectrum[1024] = {};
    // Runs without Init and with no window. The pulses 0.25 and 0.5 are taken off the clock,
    // whatever the times passed along with them.
    volume.Update(nullptr, 0, spectrum, nullptr, 0.25f, 16, 1);
    volume.Update(nullptr, 0, spectrum, nullptr, 0.5f, 16, 2);
    EXPECT_EQ(volume.m_clock, -0.75f);
}

TEST(CKFxCubeVolumeTest, VolumeDrawsWhereTheCameraLooksAndAnEmptyOneNothing) {
    using namespace fx_geometry_test;
    auto window = FreshWindow();
    CKFxCubeVolume volume;
    ASSERT_EQ(volume.Init(window.get()), S_OK);
    volume.m_position = {0, 0, 7};
    volume.m_scale = {1, 1, 1};
    ASSERT_EQ(UpdateOnce(volume, *window), S_OK);
    EXPECT_GT(volume.m_indexBuffer->Segment(0).primitiveCount, 0);
    const sCoverage c = Coverage(RenderFrame(*window, volume));
    // The bound works out at 153 in whole numbers; the zero below it catches anything drawn off
    // target.
    EXPECT_GT(c.inside, 64 * 48 / 20);
    EXPECT_EQ(c.outside, 0);

    // The same object is updated again, so this also shows that the cubes of the previous frame do
    // not stay in the segment.
    volume.m_blobRadius = 0.0f;
    ASSERT_EQ(UpdateOnce(volume, *window), S_OK);
    EXPECT_EQ(volume.m_indexBuffer->Segment(0).primitiveCount, 0);
    const sCoverage empty = Coverage(RenderFrame(*window, volume));
    EXPECT_EQ(empty.inside, 0);
    EXPECT_EQ(empty.outside, 0);
}

TEST(CKFxCubeVolumeTest, BlobsMoveOnlyWithTheBeatsOfTheSyncMaster) {
    const std::string path = std::string(KVT_BINARY_DIR) + "/tests/cube_volume_beats.dat";
    {
        // The inner block closes the stream, so the text is on disk before the loader opens the
        // file.
        std::ofstream file(path);
        file << "2\n44100\n88200\n"; // beats at 1 s and 2 s
    }
    CKSyncMaster sync;
    ASSERT_EQ(sync.loadBeatInfoFromFile(path.c_str(), "cube_volume_beats.dat"), S_OK);
    std::remove(path.c_str());

    CKFxCubeVolume volume;
    volume.m_scale = {1, 1, 1};
    float expectedClock = 0.0f;
    std::vector<float> still(CKFxCubeVolume::kGridPoints);
    CKFxCubeVolume::SampleField(0.0f, 1.0f, still.data());
    // Three seconds at 60 frames a second, long enough for both beats to pass.
    for (int frame = 0; frame <= 180; ++frame) {
        const float t = frame / 60.0f;
        // Set back to 0 for each frame, so that a pulse cannot carry over if checkBeat leaves it
        // alone.
        float pulse = 0.0f;
        sync.checkBeat(&pulse, t + 0.04f, 0.08f);
        volume.Update(nullptr, 0.0f, fx_geometry_test::NoSpectrum, nullptr, pulse, 16.7f, t);
        expectedClock -= pulse;
        // The beat check is asked about t + 0.04, which stays below 0.99 here, short of the first
        // beat at 1 s.
        if (t < 0.95f) {
            // Before the first beat the field is that of a clock standing at 0.
            ASSERT_EQ(volume.m_clock, 0.0f) << t;
            ASSERT_EQ(std::memcmp(volume.m_field, still.data(), sizeof(volume.m_field)), 0);
        }
    }
    // Exact, because expectedClock subtracts the same pulses in the same order as the volume does.
    EXPECT_EQ(volume.m_clock, expectedClock);
    // Each beat's 80 ms window holds four or five frames of falling pulse.
    EXPECT_LT(volume.m_clock, -2.0f);
    // The range covers both beats together, so a beat takes between 1 and 3 off the clock on
    // average.
    EXPECT_GT(volume.m_clock, -6.0f);
}

} // namespace

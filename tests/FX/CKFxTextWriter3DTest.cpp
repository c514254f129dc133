/*
 * Exercises a writer that shows extruded, lit and fogged texts in space during their time spans.
 * AddText only records string, transform and span; Init then builds a mesh for entries that have
 * none and records the render states; Update selects the active entries and Render draws them.
 * Settings such as extrusion and detail therefore have to be in place before Init. The tests look
 * at the stored entries, the recorded states, the meshes and the pixels of drawn frames.
 */
#include "FX/CKFxTextWriter3D.h"

#include "FX/CKFxLights.h"
#include "Platform/GL/MatrixMath.h"
#include "Platform/Text/TextMesh.h"
#include "tests/FX/OverlayFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using namespace overlay_test;

constexpr std::uint32_t kBackground = 0xFF204060u;

TEST(CKFxTextWriter3DTest, AddTextKeepsItsTransformAndSpan) {
    CKFxTextWriter3D writer;
    // The span list exists before any Init, so texts can be added to a newly constructed writer.
    ASSERT_NE(writer.m_spans, nullptr);
    // The arguments after the string are start, end, position, rotation and scale. Zero rotation
    // angles must give the identity matrix, which the two elements checked below sample.
    ASSERT_EQ(writer.AddText(u"kvt", 2.0f, 4.0f, {1, 2, 3}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}), S_OK);
    ASSERT_EQ(writer.m_texts.GetCount(), 1);
    const sTextEntry3D& e = writer.m_texts[0];
    EXPECT_EQ(e.text, CKWString(u"kvt"));
    // No mesh yet: it takes a device, and so waits for Init.
    EXPECT_FALSE(e.mesh);
    EXPECT_EQ(e.position.z, 3.0f);
    EXPECT_EQ(e.scale.x, 0.5f);
    EXPECT_EQ(e.rotation.m[0][0], 1.0f);
    EXPECT_EQ(e.rotation.m[1][2], 0.0f);
    ASSERT_EQ(writer.m_spans->textEntries.GetCount(), 1);
    EXPECT_EQ(writer.m_spans->textEntries[0]->start, 2.0f);

    // Start and end are both inclusive: 2.0 and 4.0 show the text, 1.9 and 4.1 don't. Selecting by
    // time works with a null window.
    for (float t : {1.9f, 2.0f, 3.0f, 4.0f, 4.1f}) {
        writer.Update(nullptr, 0, nullptr, nullptr, 0, 16, t);
        EXPECT_EQ(writer.m_active.GetCount(), (t >= 2.0f && t <= 4.0f) ? 1 : 0) << t;
    }
}

TEST(CKFxTextWriter3DTest, InitRecordsLitFoggedStates) {
    Frame frame;
    CKFxTextWriter3D writer;
    ASSERT_EQ(writer.Init(frame.window.get()), S_OK);
    const CKRenderStateBlock& block = writer.m_renderStateBlock;
    EXPECT_TRUE(block.m_stateBlock);
    EXPECT_EQ(block.m_lightingOn, 1);
    EXPECT_EQ(block.m_depthTest, 1);
    EXPECT_EQ(block.m_depthWrite, 1);
    EXPECT_EQ(block.m_fogOn, 1);
    EXPECT_EQ(block.m_fogMode, Platform::FogMode::Linear);
    EXPECT_EQ(block.m_fogModeState,
              static_cast<std::int32_t>(Platform::RenderState::FogVertexMode));
    EXPECT_EQ(block.m_fogStart, 3.5f);
    EXPECT_EQ(block.m_fogEnd, 15.0f);
    EXPECT_EQ(block.m_rangeFog, 1);
    // The global ambient light is red, but the material reflects no red ambient, so the product 1
    // x 0 adds nothing and the colour of the text comes from the directional light.
    EXPECT_EQ(block.m_ambientColor.r, 1.0f);
    EXPECT_EQ(block.m_ambientColor.g, 0.0f);
    EXPECT_EQ(block.m_material.ambient.r, 0.0f);
    EXPECT_EQ(block.m_stages.GetCount(), 8);

    // Without a span list nothing can be shown.
    delete writer.m_spans;
    // The deleted list must not stay reachable through the member, and the null is what Init is
    // expected to detect.
    writer.m_spans = nullptr;
    EXPECT_EQ(writer.Init(frame.window.get()), E_NOINTERFACE);
}

// Draws the writer lit by a white light shining along the view and returns the brightest pixel.
std::uint32_t DrawLit(Frame& frame, CKFxTextWriter3D& writer, float t) {
    using namespace Platform;
    Device& device = frame.Device();
    // An identity view puts the camera at the origin looking along +z, so texts need a positive z
    // to be seen. The field of view below is 60 degrees.
    device.SetTransform(TransformType::View, Matrix::Identity());
    device.SetTransform(TransformType::Projection,
                        MatrixPerspectiveFovLH(1.0471976f, 4.0f / 3.0f, 0.1f, 100.0f));
    CKFxLights lights;
    Light light{};
    light.type = LightType::Directional;
    light.diffuse = {1, 1, 1, 0};
    // Shining along +z, the light strikes a face that looks back at the camera head on, so that
    // face gets the full diffuse colour while the extruded sides get less.
    light.direction = {0, 0, 1};
    lights.AddLight(light);
    writer.Update(frame.window.get(), 0, nullptr, nullptr, 0, 16, t);
    frame.Begin(kBackground);
    // The light has to be set on the device before the writer draws, or the text would be lit
    // without it.
    EXPECT_EQ(lights.Render(frame.window.get()), S_OK);
    EXPECT_EQ(writer.Render(frame.window.get()), S_OK);
    const Image image = frame.End();
    // Starting from the background colour makes it the answer when nothing was drawn, which
    // callers use to test that a text is hidden.
    std::uint32_t brightest = kBackground;
    // Starting below 0 lets even a pure black pixel count as drawn.
    int best = -1;
    for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
        for (std::uint32_t x = 0; x < image.GetWidth(); ++x) {
            const std::uint32_t p = image.GetPixel(x, y);
            // Background pixels are skipped rather than compared, since their channel sum of 192
            // could beat a darker text and hide it.
            if (ColorDistance(p, kBackground) == 0) {
                continue;
            }
            const int sum = Channel(p, 16) + Channel(p, 8) + Channel(p, 0);
            if (sum > best) {
                best = sum;
                brightest = p;
            }
        }
    }
    return brightest;
}

TEST(CKFxTextWriter3DTest, ExtrudedTextLitInItsColourAndFoggedWithDistance) {
    // The text's front faces the camera and the light. Within the fog start (3.5) it shows its
    // own colour; at 9.25 the linear fog to black leaves (15 - 9.25) / (15 - 3.5) = 0.5 of it.
    struct sCase {
        float z;
        float fog;
    };
    const float d = 9.25f;
    const sCase cases[] = {{2.5f, 1.0f}, {d, 0.5f}};
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.z);
        Frame frame;
        CKFxTextWriter3D writer;
        // Set ahead of Init, which turns the string into a mesh of this depth.
        writer.m_extrusion = 0.1f;
        ASSERT_EQ(writer.AddText(u"H", 1.0f, 2.0f, {-0.3f, -0.35f, c.z}, {0, 0, 0}, {1, 1, 1}),
                  S_OK);
        ASSERT_EQ(writer.Init(frame.window.get()), S_OK);
        ASSERT_TRUE(writer.m_texts[0].mesh);
        EXPECT_GT(writer.m_texts[0].mesh->GetFaceCount(), 0u);
        // The colour travels in the mesh's vertices, not in the text entry.
        EXPECT_EQ(writer.m_texts[0].mesh->GetVertices()[0].color, CKFxTextWriter3D::kTextColor);

        const std::uint32_t lit = DrawLit(frame, writer, 1.5f);
        // At half fog the channels are 127.5, 115 and 100. The distance of 4 allowed below leaves
        // room for rounding in lighting and fog.
        const std::uint32_t expected = Rgb(255.0f * c.fog, 230.0f * c.fog, 200.0f * c.fog);
        EXPECT_LE(ColorDistance(lit, expected), 4) << std::hex << lit;
        // Outside its span the text is not drawn.
        EXPECT_EQ(DrawLit(frame, writer, 2.5f), kBackground);
        // Each text is placed by its own transform.
        EXPECT_EQ(frame.window->m_worldMatrix.m[3][2], c.z);
    }
}

TEST(CKFxTextWriter3DTest, ASecondInitKeepsTheMeshes) {
    Frame frame;
    CKFxTextWriter3D writer;
    writer.AddText(u"a", 0.0f, 1.0f, {0, 0, 3}, {0, 0, 0}, {1, 1, 1});
    ASSERT_EQ(writer.Init(frame.window.get()), S_OK);
    // The address is remembered to prove identity: a rebuilt mesh could have the same contents,
    // but the pointer would normally differ.
    const Platform::TextMesh* mesh = writer.m_texts[0].mesh.get();
    ASSERT_NE(mesh, nullptr);
    // Added after the first Init, this text stays without a mesh until the second one, which must
    // fill in only what is missing.
    writer.AddText(u"b", 0.0f, 1.0f, {0, 0, 3}, {0, 0, 0}, {1, 1, 1});
    ASSERT_EQ(writer.Init(frame.window.get()), S_OK);
    EXPECT_EQ(writer.m_texts[0].mesh.get(), mesh);
    EXPECT_TRUE(writer.m_texts[1].mesh);
    EXPECT_EQ(writer.OnLostDevice(), S_OK);
    EXPECT_FALSE(writer.m_renderStateBlock.m_stateBlock);
    EXPECT_EQ(writer.OnResetDevice(frame.window.get()), S_OK);
    EXPECT_TRUE(writer.m_renderStateBlock.m_stateBlock);
}

} // namespace

namespace {

TEST(CKFxTextWriter3DTest, FinerOutlinesAtAHigherDetail) {
    Frame frame;
    std::uint32_t vertices[2] = {};
    const float details[2] = {0.25f, 3.0f};
    for (int i = 0; i < 2; ++i) {
        CKFxTextWriter3D writer;
        // The detail is read while Init builds the outlines, so a new writer is used for each
        // value; changing it on a writer that already has its mesh would not rebuild that mesh.
        writer.m_detail = details[i];
        writer.AddText(u"O", 0.0f, 1.0f, {0, 0, 3}, {0, 0, 0}, {1, 1, 1});
        ASSERT_EQ(writer.Init(frame.window.get()), S_OK);
        vertices[i] = writer.m_texts[0].mesh->GetVertexCount();
    }
    EXPECT_GT(vertices[1], vertices[0]);
    // A detail of 0 would ask for outlines flattened to within an infinite distance.
    CKFxTextWriter3D writer;
    writer.m_detail = 0.0f;
    writer.AddText(u"O", 0.0f, 1.0f, {0, 0, 3}, {0, 0, 0}, {1, 1, 1});
    // Init has to report the failure to its caller and leave the entry without a mesh.
    EXPECT_TRUE(Failed(writer.Init(frame.window.get())));
    EXPECT_FALSE(writer.m_texts[0].mesh);
}

} // namespace

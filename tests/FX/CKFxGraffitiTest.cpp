#include "FX/CKFxGraffiti.h"
#include "FxTestFiles.h"

#include <gtest/gtest.h>

TEST(CKFxGraffitiTest, ConstructorSetsATagNibAndLoadsThePath) {
    const auto file = FxTest::WritePath("tag.bin", FxTest::Stroke(7));
    CKFxGraffiti tag(file.c_str());
    EXPECT_EQ(tag.m_halfWidth, 20.0f);
    EXPECT_EQ(tag.m_depth, 50.0f);
    EXPECT_EQ(tag.m_pointCount, 7);

    CKFxGraffiti element;
    EXPECT_EQ(element.m_halfWidth, 1.0f);
    EXPECT_EQ(element.m_depth, 1.0f);
    EXPECT_EQ(element.m_pointCount, 0);
}

TEST(CKFxGraffitiTest, LevelAndPulseMoveAndSwellTheTag) {
    CKFxGraffiti tag;
    tag.m_position = {0.7f, 2.0f, -0.5f};
    tag.m_rotation = {0.0f, 0.0f, 0.0f};
    tag.m_scale = {4.0f, 4.0f, 0.1f};
    struct Case {
        float level, pulse, z, sx;
    };
    const Case cases[] = {{0.3f, 0.0f, -0.5f + 0.3f - 0.05f, 4.0f},
                          {0.3f, 1.0f, -0.5f + 0.3f + 0.05f, 4.05f},
                          {0.0f, 0.5f, -0.5f, 4.025f}};
    const float spectrum[1024] = {};
    for (const Case& c : cases) {
        ASSERT_EQ(tag.Update(nullptr, c.level, spectrum, nullptr, c.pulse, 16.0f, 1.0f), S_OK);
        EXPECT_FLOAT_EQ(tag.m_worldPosition.x, 0.7f);
        EXPECT_FLOAT_EQ(tag.m_worldPosition.y, 2.0f);
        EXPECT_FLOAT_EQ(tag.m_worldPosition.z, c.z) << c.pulse;
        EXPECT_FLOAT_EQ(tag.m_worldScale.x, c.sx) << c.pulse;
        EXPECT_FLOAT_EQ(tag.m_worldScale.y, c.sx) << c.pulse;
        EXPECT_FLOAT_EQ(tag.m_worldScale.z, 0.1f) << c.pulse;
        // The world matrix is built from the throbbing transform.
        EXPECT_FLOAT_EQ(tag.m_worldMatrix.m[0][0], c.sx);
        EXPECT_FLOAT_EQ(tag.m_worldMatrix.m[3][2], c.z);
    }
    // The editable transform itself is left alone.
    EXPECT_EQ(tag.m_position.z, -0.5f);
    EXPECT_EQ(tag.m_scale.x, 4.0f);
}

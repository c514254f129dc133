// The scene objects as the set-up leaves them: every object made and configured, the textures
// owned by the demo and shared by the objects that use them, the greetings tables, and a set-up
// without any media that logs what is missing and still makes everything.
#include "ProductionFixture.h"

#include "Application/KVTGreetings.h"
#include "Application/KVTSceneTextures.h"
#include "FX/SceneDrawing.h"

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

// The fixture borrows the demo and does not delete it. Its tests only read the objects; tests that
// initialise again or hide something create a demo of their own.
class KVTDemoSceneObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        demo = Production::Demo();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the demo
        // without checking the pointer again.
        ASSERT_NE(demo, nullptr);
        ASSERT_NE(demo->m_cubeVolumeB, nullptr);
    }
    CKKVTDemo* demo = nullptr;
};

// The tag file name rule of the greetings list: lower case, each run of other characters than
// a-z and 0-9 one '_', none at either end.
std::string TagFileOf(const std::string& name) {
    std::string file;
    // Remembers that other characters were passed without writing the '_' yet. It is written only
    // when a kept character follows and the name has begun, which drops runs at both ends: "-A
    // b!" gives "a_b".
    bool pending = false;
    for (char c : name) {
        // tolower needs a value in the range of unsigned char, and UTF-8 text has bytes that are
        // negative as a plain char. The bytes of a letter outside ASCII all count as other
        // characters, so such a letter gives one '_' at most.
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
            if (pending && !file.empty()) {
                file += '_';
            }
            pending = false;
            file += lower;
        } else {
            pending = true;
        }
    }
    return "tags\\" + file + ".bin";
}

TEST(KVTGreetingsTest, EightyOneDistinctGroupsEachWithTheTagPaintedFromItsName) {
    std::set<std::string> names;
    std::set<std::string> files;
    for (std::int32_t i = 0; i < kGreetingsCount; ++i) {
        const std::string name = Utf16ToUtf8(kGreetingsNames[i]);
        const std::string file = Utf16ToUtf8(kGreetingsTagFiles[i]);
        EXPECT_FALSE(name.empty()) << i;
        // The table is checked against the rule rather than against a second list, so a renamed
        // group needs its file name changed too.
        EXPECT_EQ(file, TagFileOf(name)) << i;
        names.insert(name);
        files.insert(file);
    }
    // A set drops duplicates, so 81 entries mean 81 different names. The files are counted
    // separately because different names can share one: "A-B" and "a b" would both become "a_b".
    EXPECT_EQ(names.size(), 81u);
    EXPECT_EQ(files.size(), 81u);
}

TEST_F(KVTDemoSceneObjectsTest, EveryObjectIsMadeInItsNumber) {
    CKKVTDemo& d = *demo;
    EXPECT_EQ(d.m_greetingsTags.GetCount(), 81);
    EXPECT_EQ(d.m_flowersA.GetCount(), 25);
    EXPECT_EQ(d.m_flowersB.GetCount(), 25);
    EXPECT_EQ(d.m_flowersC.GetCount(), 25);
    EXPECT_EQ(d.m_linesA.GetCount(), 50);
    EXPECT_EQ(d.m_linesB.GetCount(), 150);
    // Collected as base class pointers so that one loop can check objects of many types.
    const CKFx* singles[] = {
        d.m_lights.get(),         d.m_titleTag.get(),       d.m_particlesA.get(),
        d.m_particlesB.get(),     d.m_particleCloudA.get(), d.m_particleCloudB.get(),
        d.m_fibreOverlay1.get(),  d.m_fibreOverlay2.get(),  d.m_fibreOverlay3.get(),
        d.m_grungeOverlay0.get(), d.m_grungeOverlay1.get(), d.m_grungeOverlay2.get(),
        d.m_cityOverlay.get(),    d.m_alienOverlay.get(),   d.m_whiteOverlay.get(),
        d.m_blackOverlayA.get(),  d.m_blackOverlayB.get(),  d.m_letterbox.get(),
        d.m_debris.get(),         d.m_greebleA.get(),       d.m_greebleB.get(),
        d.m_cubeVolumeA.get(),    d.m_cubeVolumeB.get(),    d.m_textWriter2DA.get(),
        d.m_textWriter2DB.get(),  d.m_textWriter3D.get()};
    for (const CKFx* object : singles) {
        EXPECT_NE(object, nullptr);
    }
    for (std::int32_t i = 0; i < kSceneTextureCount; ++i) {
        EXPECT_NE(d.SceneTexture(i), nullptr) << i;
    }
    // The first index past the table gives null instead of a read beyond its end.
    EXPECT_EQ(d.SceneTexture(kSceneTextureCount), nullptr);
}

TEST_F(KVTDemoSceneObjectsTest, FlowerSeedsColoursAndSizes) {
    CKKVTDemo& d = *demo;
    // One row for each flower group. The groups share the seed formula and the shape, and differ
    // in seed offset, colour, size and texture.
    struct sGroup {
        CKArray<std::unique_ptr<CKFxPathFlower>>* flowers;
        std::int32_t offset;
        std::uint32_t colour;
        float size;
        CKD3DTexture* texture;
    };
    const sGroup groups[] = {
        {&d.m_flowersA, 0, 0xB4FFFFFFu, 30.0f, d.SceneTexture(kTextureMetroRemix)},
        {&d.m_flowersB, 1233, 0xFFFFFFFFu, 20.0f, nullptr},
        {&d.m_flowersC, 3233, 0xFFFFFFFFu, 20.0f, nullptr},
    };
    // The cast cuts the fraction before the multiplication, so the count moves in steps of 100: a
    // detail factor of 1 gives 600 points, and 0.4 gives 2.4, cut to 2, so 200 and not 240.
    const std::int32_t pointsPerFlower =
        100 * static_cast<std::int32_t>(6.0f * SceneDrawing::DetailFactor());
    for (const sGroup& group : groups) {
        for (std::int32_t i = 0; i < 25; ++i) {
            const CKFxPathFlower& flower = *(*group.flowers)[i];
            // The seed grows with i, so no two flowers of a group are alike: 0, 3, 8 and so on up
            // to 24 * 26 = 624. The offsets keep the groups apart, since A ends at 624, below the
            // 1233 where B starts, and B ends at 1857, below 3233.
            EXPECT_EQ(flower.m_seed, i * (i + 2) + group.offset) << i;
            EXPECT_EQ(flower.m_color, group.colour);
            EXPECT_EQ(flower.m_halfWidth, group.size);
            EXPECT_EQ(flower.m_depth, group.size);
            EXPECT_EQ(flower.m_amplitudeY, 2.0f);
            // Compared by address: the flowers must point at the demo's own texture and not at a
            // second copy of it.
            EXPECT_EQ(flower.m_texture, group.texture);
            EXPECT_EQ(flower.m_pointCount, pointsPerFlower);
            // Each point of the path carries eight vertices, so the two counts have to change
            // together.
            EXPECT_EQ(flower.m_vertexCount, 8 * pointsPerFlower);
        }
    }
    // The last seeds as plain numbers, so that an error made both in the formula above and in the
    // demo would still show.
    EXPECT_EQ(d.m_flowersA[24]->m_seed, 624);
    EXPECT_EQ(d.m_flowersB[24]->m_seed, 1857);
    EXPECT_EQ(d.m_flowersC[24]->m_seed, 3857);
}

TEST_F(KVTDemoSceneObjectsTest, LinesTagsAndWriters) {
    CKKVTDemo& d = *demo;
    // The same truncation as for the flowers, from a base of 10: 1000 points at a detail factor of
    // 1.
    const std::int32_t points =
        100 * static_cast<std::int32_t>(10.0f * SceneDrawing::DetailFactor());
    for (std::int32_t i = 0; i < 150; ++i) {
        // One loop serves both sets, and the first has only 50 lines. Their seeds run from 1200 to
        // 1249 and from 1400 to 1549, so no line repeats another.
        if (i < 50) {
            EXPECT_EQ(d.m_linesA[i]->m_seed, 1200 + i);
            EXPECT_EQ(d.m_linesA[i]->m_pointCount, points);
        }
        EXPECT_EQ(d.m_linesB[i]->m_seed, 1400 + i);
        EXPECT_EQ(d.m_linesB[i]->m_amplitude.z, 2.0f);
    }
    for (const auto& tag : d.m_greetingsTags) {
        EXPECT_EQ(tag->m_halfWidth, 13.0f);
        EXPECT_EQ(tag->m_depth, 50.0f);
    }
    EXPECT_EQ(d.m_titleTag->m_halfWidth, 10.0f);
    EXPECT_EQ(d.m_titleTag->m_depth, 50.0f);

    // Writer B: the greetings names twice each, a new one every 1.2 s from 142.5 s.
    const CKFxTextWriter2D& writer = *d.m_textWriter2DB;
    // 81 names with two entries each. Name k has entries 2k and 2k + 1, so 161 is the second entry
    // of name 80, the last one.
    ASSERT_EQ(writer.m_texts.GetCount(), 162);
    EXPECT_EQ(writer.m_texts[0].start, 142.5f);
    // The two entries of a name differ in colour, the first black and the second coloured.
    EXPECT_EQ(writer.m_texts[0].color, 0xFF000000u);
    EXPECT_EQ(writer.m_texts[1].color, 0xFF8080FFu);
    // The long constant is the float 1.2f written out as a double. The sum is made in double and
    // narrowed once: 142.5 + 96 gives 238.5, and the end comes 5 s later.
    EXPECT_EQ(writer.m_texts[161].start, static_cast<float>(142.5 + 1.2000000476837158 * 80));
    EXPECT_EQ(writer.m_texts[161].end, static_cast<float>(147.5 + 1.2000000476837158 * 80));
    EXPECT_NEAR(writer.m_texts[161].start, 238.5f, 1e-4f);
    EXPECT_EQ(writer.m_texts[161].text, CKWString(kGreetingsNames[80]));
    // Tops cycle through 0, 60, ... 600 pixels of a 768-pixel screen.
    EXPECT_EQ(writer.m_texts[2 * 11].top, 0.0f);
    EXPECT_EQ(writer.m_texts[2 * 10].top, 600.0f / 768.0f);
    EXPECT_EQ(writer.m_fontSet, d.m_fontSet);
    // The first writer is made with its font but has no texts after the set-up.
    EXPECT_EQ(d.m_textWriter2DA->m_texts.GetCount(), 0);
    EXPECT_EQ(d.m_textWriter2DA->m_fontSet, d.m_fontSet);
}

TEST_F(KVTDemoSceneObjectsTest, ObjectsShareTheDemosTextures) {
    CKKVTDemo& d = *demo;
    // These checks compare addresses, since several objects use one texture and the demo alone
    // owns it. Both particle systems, for instance, must hold the same pointer.
    EXPECT_EQ(d.m_particlesA->m_texture, d.SceneTexture(kTexturePoofAlpha));
    EXPECT_EQ(d.m_particlesB->m_texture, d.SceneTexture(kTexturePoofAlpha));
    EXPECT_EQ(d.m_particleCloudA->m_texture, d.SceneTexture(kTextureDot));
    EXPECT_EQ(d.m_particleCloudB->m_texture, d.SceneTexture(kTextureCircle));
    EXPECT_EQ(d.m_cityOverlay->m_texture, d.SceneTexture(kTextureCity));
    EXPECT_EQ(d.m_alienOverlay->m_texture, d.SceneTexture(kTextureAlien));
    // This field takes a texture pointer, whatever its name suggests. Volume B has one and volume
    // A has null, which is checked further down.
    EXPECT_EQ(d.m_cubeVolumeB->m_depthWriteSwitch, d.SceneTexture(kTextureAlien));
    EXPECT_EQ(d.m_greebleA->m_texture, d.SceneTexture(kTextureBlueCells));
    EXPECT_EQ(d.m_fibreOverlay1->m_texture, d.SceneTexture(kTextureFibers));
    EXPECT_EQ(d.m_fibreOverlay2->m_texture, d.SceneTexture(kTextureFibers2));
    EXPECT_EQ(d.m_fibreOverlay3->m_texture, d.SceneTexture(kTextureFibers3));
    EXPECT_EQ(d.m_debris->m_texture, d.SceneTexture(kTextureFibers3));
    EXPECT_EQ(d.m_grungeOverlay0->m_texture, d.SceneTexture(kTextureGrunge0));
    EXPECT_EQ(d.m_grungeOverlay2->m_texture, d.SceneTexture(kTextureGrunge2));

    // The second greeble is the wireframe one and has no texture; the first is textured and
    // filled.
    EXPECT_EQ(d.m_greebleB->m_texture, nullptr);
    EXPECT_EQ(d.m_greebleB->m_wireframe, 1);
    EXPECT_EQ(d.m_greebleA->m_wireframe, 0);
    EXPECT_EQ(d.m_cubeVolumeA->m_depthWriteSwitch, nullptr);
    EXPECT_EQ(d.m_cubeVolumeB->m_color.x, 0.1f);
    // The two black overlays are not interchangeable: they differ in this flag.
    EXPECT_FALSE(d.m_blackOverlayA->m_fixedAlpha);
    EXPECT_TRUE(d.m_blackOverlayB->m_fixedAlpha);
}

TEST_F(KVTDemoSceneObjectsTest, MissingMediaIsLoggedAndEverythingIsStillMade) {
    const std::string& log = Production::SetUpLog();
    // Goes through the whole table, so one missing texture must not keep the later ones from being
    // tried and logged.
    for (const char16_t* file : kSceneTextureFiles) {
        EXPECT_NE(log.find("Couldn't load image file: " + Utf16ToUtf8(file)), std::string::npos)
            << Utf16ToUtf8(file);
    }
    EXPECT_NE(log.find("Couldn't load path info file: tags/kvt_demo2.bin"), std::string::npos);
    // The last entry of the table shows that loading went on to the end after earlier failures.
    // The name is searched for with the backslash it has in the table, so the message must quote
    // it unchanged.
    EXPECT_NE(log.find("Couldn't load path info file: " + Utf16ToUtf8(kGreetingsTagFiles[80])),
              std::string::npos);
    // Without its file the title tag has no strokes; the rest is made all the same.
    EXPECT_EQ(demo->m_titleTag->m_pointCount, 0);
    EXPECT_EQ(demo->m_greetingsTags[0]->m_pointCount, 0);
    // The flowers have points without any media, in contrast to the tags, whose strokes come from
    // files.
    EXPECT_GT(demo->m_flowersC[0]->m_pointCount, 0);
}

} // namespace

namespace {

// A second Init replaces every scene object; the sequence goes with the old objects and is
// built again for the new ones at the same place in the slice list, so that the camera splines
// after it keep their indices.
TEST(KVTDemoSecondInitTest, TheNewObjectsGetTheSequenceAtItsPlace) {
    // A demo of its own, because a second Init destroys the objects that other tests would still
    // be pointing at.
    sOfflineDemo offline;
    ASSERT_EQ(offline.Create(96, 54, false), S_OK);
    CKKVTDemo& demo = *offline.demo;
    const std::int32_t count = demo.m_sliceList->SliceCount();
    std::vector<CKTimeLineSliceBase*> after;
    // Begins at the first slice behind the sequence. The pointers are kept, not just their number,
    // so that the check after Init can tell the same slices from new ones.
    for (std::int32_t i = demo.m_sequenceFirst + demo.m_sequenceCount; i < count; ++i) {
        after.push_back(demo.m_sliceList->SliceAt(i));
    }
    // Renders once before the second Init, so the old objects have been in use when they are
    // replaced.
    offline.RenderFrameAt(40.0, 16.0);
    ASSERT_EQ(demo.Init(offline.window.windowObject.get()), S_OK);

    EXPECT_EQ(demo.m_sliceList->SliceCount(), count);
    for (std::size_t i = 0; i < after.size(); ++i) {
        // The position is worked out again from the values after Init. Had the new sequence been
        // added at the end of the list, these slices would have moved forward and the pointers
        // would not match.
        EXPECT_EQ(demo.m_sliceList->SliceAt(demo.m_sequenceFirst + demo.m_sequenceCount +
                                            static_cast<std::int32_t>(i)),
                  after[i]);
    }
    // The counts are those of one set-up; 4 lights or 50 emitters would mean that the second Init
    // had added to the first.
    EXPECT_EQ(demo.m_lights->m_lights.GetCount(), 2);
    EXPECT_EQ(demo.m_particlesA->m_emitters.GetCount(), 25);
    const std::vector<CKFx*> active = Production::ActiveAt(demo, 40.0f);
    // Fatal, because the lines below read up to index 4.
    ASSERT_GT(active.size(), 4u);
    // Compared with the pointers the demo holds now, so a slice still referring to a destroyed
    // object fails here.
    EXPECT_EQ(active[0], demo.m_lights.get());
    EXPECT_EQ(active[2], demo.m_titleTag.get());
    EXPECT_EQ(active[4], demo.m_flowersA[0].get());
    EXPECT_EQ(offline.RenderFrameAt(41.0, 16.0), S_OK);
    // Read after the frame at 41.0, this shows the new particle cloud at its expected place in the
    // running sequence.
    EXPECT_FLOAT_EQ(demo.m_particleCloudA->m_position.y, -5.0f);
}

} // namespace

namespace {

// Hidden objects are found by their names, and the names hold for objects made anew. (What a
// hidden object leaves of the frame is seen with the real media in ProductionLookTest: here,
// without the glow's shaders, every frame is black.)
TEST(KVTDemoHiddenObjectsTest, AHiddenObjectIsFoundByItsName) {
    // Again a demo of its own, since hiding outlasts even a new Init and would otherwise spread to
    // other tests.
    sOfflineDemo offline;
    ASSERT_EQ(offline.Create(96, 54, false), S_OK);
    CKKVTDemo& demo = *offline.demo;
    // Each name misses in its own way: empty, with the member prefix, without the final letter,
    // one past the last index of 80, negative, an index on a single object, and brackets with
    // nothing between them.
    for (const char* unknown : {"", "m_titleTag", "greeble", "greetingsTags[81]",
                                "greetingsTags[-1]", "titleTag[0]", "flowersA[]"}) {
        EXPECT_FALSE(demo.HideSceneObjects(unknown)) << unknown;
    }
    ASSERT_TRUE(demo.HideSceneObjects("greebleA"));
    // The name of a group without an index hides all its members, while an index picks one, as in
    // the next line.
    ASSERT_TRUE(demo.HideSceneObjects("flowersB"));
    ASSERT_TRUE(demo.HideSceneObjects("greetingsTags[80]"));
    // The hidden state is looked at after a frame has been rendered, both here and after the
    // second Init.
    EXPECT_EQ(offline.RenderFrameAt(100.0, 0.0), S_OK);
    EXPECT_TRUE(demo.IsHidden(demo.m_greebleA.get()));
    EXPECT_FALSE(demo.IsHidden(demo.m_greebleB.get()));
    for (std::int32_t i = 0; i < demo.m_flowersB.GetCount(); ++i) {
        EXPECT_TRUE(demo.IsHidden(demo.m_flowersB[i].get())) << i;
    }
    EXPECT_FALSE(demo.IsHidden(demo.m_flowersA[0].get()));
    EXPECT_TRUE(demo.IsHidden(demo.m_greetingsTags[80].get()));
    // The neighbour in the same group stays visible, so the index was not taken for the whole
    // group.
    EXPECT_FALSE(demo.IsHidden(demo.m_greetingsTags[79].get()));

    // All objects get new addresses here, so hiding that remembered pointers would be lost; the
    // names have to be matched to the new objects.
    ASSERT_EQ(demo.Init(offline.window.windowObject.get()), S_OK);
    EXPECT_EQ(offline.RenderFrameAt(100.0, 0.0), S_OK);
    EXPECT_TRUE(demo.IsHidden(demo.m_greebleA.get()));
    EXPECT_TRUE(demo.IsHidden(demo.m_greetingsTags[80].get()));
    // An object that was never named stays visible, which rules out an Init that hides everything.
    EXPECT_FALSE(demo.IsHidden(demo.m_titleTag.get()));
}

} // namespace

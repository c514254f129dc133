/*
 * Checks that the font set creates a font when its height is first asked for and returns the same
 * one afterwards. Heights index the font array directly. Further tests cover a missing window and
 * a face name too long for the font description.
 */
#include "Engine/CKFontSet.h"
#include "Engine/CKFont.h"
#include "Platform/Text/Font.h"
#include "tests/Engine/PostProcessing/ChainFixture.h"

#include <gtest/gtest.h>

TEST(CKFontSetTest, FontsAreMadeOncePerHeightWithoutRegrowing) {
    CKFontSet set(&kvt_test::SharedWindow());
    set.m_weight = 800;
    CKFont* big = set.GetFont(110);
    ASSERT_NE(big, nullptr);
    // Height 110 is used as the index, so the array needs 111 entries; height 14 later fits
    // without growing it.
    EXPECT_EQ(set.m_fonts.GetCount(), 111);
    ASSERT_NE(big->m_font, nullptr);
    EXPECT_EQ(big->m_height, 110);
    EXPECT_EQ(big->m_weight, 800);
    EXPECT_EQ(std::u16string(big->m_description.faceName), u"Arial");
    EXPECT_EQ(set.GetFont(110), big);
    CKFont* small = set.GetFont(14);
    ASSERT_NE(small, nullptr);
    EXPECT_NE(small, big);
    EXPECT_EQ(set.m_fonts.GetCount(), 111);
    int created = 0;
    // Growing fills in entries that hold no font, so just the two requested heights count as
    // created.
    for (const auto& entry : set.m_fonts) {
        created += entry.created ? 1 : 0;
    }
    EXPECT_EQ(created, 2);
    EXPECT_NEAR(small->m_font->GetLineHeight(), 14, 1);
    EXPECT_EQ(set.GetFont(-1), nullptr);
}

TEST(CKFontSetTest, WithoutAWindowThereAreNoFonts) {
    CKFontSet set(nullptr);
    EXPECT_EQ(set.GetFont(14), nullptr);
    CKFont font(nullptr);
    EXPECT_EQ(font.Create(14, 0, 400, 1, 0, 1, 0, 4, 0, u"Arial"), E_NOINTERFACE);
    EXPECT_EQ(font.m_font, nullptr);
}

TEST(CKFontSetTest, LongFaceNamesAreCutToTheDescription) {
    CKFont font(&kvt_test::SharedWindow());
    const char16_t* name = u"An Extremely Long Face Name That Does Not Exist Anywhere";
    // fontconfig falls back to a default face, so a font is still made.
    EXPECT_EQ(font.Create(20, 0, 400, 1, 0, 1, 0, 4, 0, name), S_OK);
    // The description holds 32 characters including the terminator, while m_faceName keeps the
    // whole name.
    EXPECT_EQ(std::u16string(font.m_description.faceName).size(), 31u);
    EXPECT_EQ(font.m_faceName.GetLength(), static_cast<std::int32_t>(std::u16string(name).size()));
}

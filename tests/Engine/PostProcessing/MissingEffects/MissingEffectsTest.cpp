/*
 * Builds the chain with no effect file to load, puts five effects in a list and draws two frames
 * through it, expecting the bare scene on screen. The log is attached only while the chain and the
 * list are made, so the message counts leave out whatever drawing might report.
 */
#include "Engine/PostProcessing/CKPostProcessing.h"
#include "Generic/CKLogFile.h"
#include "Generic/CKWString.h"
#include "tests/Engine/PostProcessing/ChainFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

std::u16string ReadUtf16(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    std::u16string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return text;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t Count(const std::u16string& text, const std::u16string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(MissingEffectsTest, WithoutAnyEffectFileTheSceneIsShownAsItIsAndEveryFileIsLogged) {
    const std::string logPath =
        testing::TempDir() + "missing_effects_" + std::to_string(getpid()) + ".log";
    CKLogFile log(CKWString::FromUtf8(logPath).c_str());
    ASSERT_EQ(log.Open(), S_OK);
    CKLogFile::SetProcessLog(&log);
    CKD3DWindow& window = kvt_test::SharedWindow();
    ASSERT_EQ(window.CreatePostProcessing(), S_OK);
    KPostProcessing::CKPostProcessing& chain = *window.m_postProcessing;
    // The demo's glow list.
    const std::int32_t list = chain.BeginEffectList();
    for (int effect : {6, 10, 11, 15, 0}) {
        ASSERT_GE(chain.AddEffectToList(effect), 0);
    }
    chain.EndEffectList();
    CKLogFile::SetProcessLog(nullptr);
    log.Close();

    const std::u16string text = ReadUtf16(logPath);
    std::remove(logPath.c_str());
    EXPECT_EQ(Count(text, u"Couldn't load effect file: shaders\\fxPostProcessing.fx\r\n"), 1u);
    EXPECT_EQ(Count(text, u" -- (Func CKEffectFile::Load on Line "), 1u);
    // This prefix does not match the fxPostProcessing.fx entry counted above, so the total has to
    // equal the number of effects by itself.
    EXPECT_EQ(Count(text, u"Couldn't load effect file: shaders\\post"),
              std::size_t{KPostProcessing::kEffectCount});
    // One entry for the whole list, though five effects were added to it.
    EXPECT_EQ(Count(text, u"Effect list skipped"), 1u) << std::string(text.begin(), text.end());
    EXPECT_NE(text.find(u"could not be loaded: shaders\\postColorDownFilter4.fx"),
              std::u16string::npos);

    chain.GetInstance(list, 4)->parameterValues[0][0] = 1.0f;
    for (int frame = 0; frame < 2; ++frame) {
        // The square spans x 504 to 520 and y 376 to 392. Column 510 lies in it, 503 just left of
        // it and 530 ten to its right, so a glow spreading that far would leave a pixel that is
        // not black.
        kvt_test::DrawScene(window, 504, 376, 520, 392, 0xFF20C040u);
        const Platform::Image image = kvt_test::FinishFrame(window, list);
        EXPECT_EQ(image.GetPixel(510, 380) & 0xFFFFFF, 0x20C040u) << frame;
        EXPECT_EQ(image.GetPixel(503, 380) & 0xFFFFFF, 0u) << frame;
        EXPECT_EQ(image.GetPixel(530, 384) & 0xFFFFFF, 0u) << frame;
    }
}

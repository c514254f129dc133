/*
 * Creates the chain where effect 12 does not load, and checks that this costs only that effect.
 * The first half captures the log of the chain's creation; the second captures the log of building
 * a list that contains effect 12. Both use one file path, so a log is closed before it is read and
 * the file removed before the next begins. Two rendered frames then tell a skipped list from one
 * that runs.
 */
#include "Engine/PostProcessing/CKPostProcessing.h"
#include "Generic/CKLogFile.h"
#include "Generic/CKWString.h"
#include "tests/Engine/PostProcessing/ChainFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

std::u16string ReadUtf16(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    std::u16string text;
    // Starts at 2 to step over the two leading bytes, then joins pairs low byte first: 41 00
    // becomes u'A'. An odd last byte is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return text;
}

} // namespace

TEST(BrokenEffectTest, IsLoggedAndStaysUnloadedWhileTheOthersWork) {
    // The process id keeps test processes running side by side out of one another's log.
    const std::string logPath =
        testing::TempDir() + "broken_effect_" + std::to_string(getpid()) + ".log";
    CKLogFile log(CKWString::FromUtf8(logPath).c_str());
    ASSERT_EQ(log.Open(), S_OK);
    CKLogFile::SetProcessLog(&log);
    CKD3DWindow& window = kvt_test::SharedWindow();
    ASSERT_EQ(window.CreatePostProcessing(), S_OK);
    // Detached before closing, so nothing is logged to a closed file.
    CKLogFile::SetProcessLog(nullptr);
    log.Close();

    KPostProcessing::CKPostProcessing& chain = *window.m_postProcessing;
    for (int i = 0; i < KPostProcessing::kEffectCount; ++i) {
        EXPECT_EQ(chain.m_effects[i].m_loaded, i != 12) << i;
    }
    const std::u16string text = ReadUtf16(logPath);
    EXPECT_NE(text.find(u"Couldn't load effect file: shaders\\postColorInverse.fx"),
              std::u16string::npos);
    EXPECT_NE(text.find(u" -- (Func KPostProcessing::CKPostProcessingEffect::Init on Line 40 in "
                        u".\\Engine\\PostProcessing\\CKPostProcessingEffect)"),
              std::u16string::npos);
    // Exactly one failure was logged.
    EXPECT_EQ(text.find(u"Couldn't load"), text.rfind(u"Couldn't load"));
    std::remove(logPath.c_str());

    // A list that uses the broken effect is skipped, logged once: the scene is shown as it is,
    // without a glow.
    CKLogFile listLog(CKWString::FromUtf8(logPath).c_str());
    ASSERT_EQ(listLog.Open(), S_OK);
    CKLogFile::SetProcessLog(&listLog);
    const std::int32_t list = chain.BeginEffectList();
    // Adding effect 12 still succeeds, and it stands here twice, which makes the single log entry
    // below worth checking.
    for (int effect : {6, 12, 10, 11, 12, 15, 0}) {
        ASSERT_GE(chain.AddEffectToList(effect), 0);
    }
    chain.EndEffectList();
    CKLogFile::SetProcessLog(nullptr);
    listLog.Close();
    const std::u16string listText = ReadUtf16(logPath);
    const std::u16string skipped = u"Effect list skipped, the scene is shown without it: it needs "
                                   u"the effect file that could not be loaded: "
                                   u"shaders\\postColorInverse.fx";
    EXPECT_NE(listText.find(skipped), std::u16string::npos);
    // First and last match agree when there is one entry; the check above rules out none.
    EXPECT_EQ(listText.find(skipped), listText.rfind(skipped));
    std::remove(logPath.c_str());

    // The blend is the seventh entry, so index 6. At amount 1 a halo would show if the list ran.
    chain.GetInstance(list, 6)->parameterValues[0][0] = 1.0f;
    kvt_test::DrawScene(window, 504, 376, 520, 392, 0xFFFFFFFFu);
    const Platform::Image image = kvt_test::FinishFrame(window, list);
    EXPECT_EQ(image.GetPixel(510, 380) & 0xFFFFFF, 0xFFFFFFu);
    // Ten pixels right of the square, where the working list below does glow.
    EXPECT_EQ(image.GetPixel(530, 384) & 0xFFFFFF, 0u);
    EXPECT_EQ(image.GetPixel(100, 100) & 0xFFFFFF, 0u);

    // A list of loaded effects still runs: the glow appears around the square.
    const std::int32_t glow = chain.BeginEffectList();
    for (int effect : {6, 10, 11, 15, 0}) {
        ASSERT_GE(chain.AddEffectToList(effect), 0);
    }
    chain.EndEffectList();
    chain.GetInstance(glow, 4)->parameterValues[0][0] = 1.0f;
    kvt_test::DrawScene(window, 504, 376, 520, 392, 0xFFFFFFFFu);
    const Platform::Image glowing = kvt_test::FinishFrame(window, glow);
    EXPECT_EQ(glowing.GetPixel(510, 380) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_GT(kvt_test::Channel(glowing.GetPixel(530, 384), 8), 10u);
}

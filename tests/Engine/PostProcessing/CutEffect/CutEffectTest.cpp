/*
 * Builds the post-processing chain while one effect file is refused, and checks that this costs
 * only that effect. A process log on a temporary file and a capture of stderr are both in place
 * before CreatePostProcessing runs, since the refusal is reported through each of them. The log is
 * then closed and read back as UTF-16.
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
    // Starts past the two bytes where a UTF-16 file carries its byte order mark. The low byte
    // comes first, so 0x43 0x00 gives 'C'; a missing file yields an empty string.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return text;
}

} // namespace

TEST(CutEffectTest, AnEffectFileCutToHalfIsRefusedWithItsLineAndLogged) {
    const std::string logPath =
        testing::TempDir() + "cut_effect_" + std::to_string(getpid()) + ".log";
    CKLogFile log(CKWString::FromUtf8(logPath).c_str());
    ASSERT_EQ(log.Open(), S_OK);
    CKLogFile::SetProcessLog(&log);
    testing::internal::CaptureStderr();
    CKD3DWindow& window = kvt_test::SharedWindow();
    ASSERT_EQ(window.CreatePostProcessing(), S_OK);
    const std::string messages = testing::internal::GetCapturedStderr();
    CKLogFile::SetProcessLog(nullptr);
    log.Close();

    KPostProcessing::CKPostProcessing& chain = *window.m_postProcessing;
    for (int i = 0; i < KPostProcessing::kEffectCount; ++i) {
        EXPECT_EQ(chain.m_effects[i].m_loaded, i != 18) << i;
    }
    EXPECT_NE(messages.find("postNormalMap.fx("), std::string::npos) << messages;
    EXPECT_NE(messages.find("): error: "), std::string::npos) << messages;
    const std::u16string text = ReadUtf16(logPath);
    std::remove(logPath.c_str());
    EXPECT_NE(text.find(u"Couldn't load effect file: shaders\\postNormalMap.fx\r\n"),
              std::u16string::npos);
    // First and last match coincide, so together with the check above the message stands there
    // exactly once.
    EXPECT_EQ(text.find(u"Couldn't load"), text.rfind(u"Couldn't load"));
}

// The production on the WebGL 2 profile (the device keeping to what a browser's WebGL 2 offers, on
// an OpenGL ES 3.0 context) shows the pictures of the desktop profile. Both run on Mesa's
// llvmpipe, so what may differ is only what the profile does another way: colours converted at
// upload, wireframes drawn as lines, blended draws into the scene's normal and position targets
// made in two passes, the back buffer read without a mapped buffer.
#include "Application/CKCommandLine.h"
#include "Application/sDisplaySettings.h"
#include "Offline/CKOfflineRun.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceImpl.h"
#include "Platform/GL/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kWidth = 320;
constexpr std::int32_t kHeight = 180;

using Picture = std::vector<std::uint32_t>;

// The headless context reads the profile it makes from KVT_GL_API while it is made.
class ScopedGlApi {
public:
    explicit ScopedGlApi(const char* api) {
        if (const char* old = std::getenv("KVT_GL_API")) {
            m_old = old;
            m_had = true;
        }
        if (api != nullptr) {
            setenv("KVT_GL_API", api, 1);
        } else {
            unsetenv("KVT_GL_API");
        }
    }
    ~ScopedGlApi() {
        if (m_had) {
            setenv("KVT_GL_API", m_old.c_str(), 1);
        } else {
            unsetenv("KVT_GL_API");
        }
    }
    ScopedGlApi(const ScopedGlApi&) = delete;
    ScopedGlApi& operator=(const ScopedGlApi&) = delete;

private:
    std::string m_old;
    bool m_had = false;
};

// The frames at the moments, each on its own, with colours and alpha as read back.
std::vector<Picture> FramesOn(const char* api, const std::vector<double>& moments, bool& webGl2) {
    g_displaySettings = sCommandLine::DefaultSettings();
    std::vector<Picture> frames;
    sOfflineDemo offline;
    {
        ScopedGlApi scoped(api);
        EXPECT_EQ(offline.Create(kWidth, kHeight, false), S_OK);
    }
    if (!offline.window.device) {
        return frames;
    }
    webGl2 = offline.window.device->GetImpl().Profile().IsWebGl2();
    for (const double seconds : moments) {
        EXPECT_EQ(offline.RenderFrameAt(seconds, 0.0), S_OK);
        Platform::Image image;
        EXPECT_EQ(offline.window.device->ReadRenderTarget(nullptr, image), S_OK);
        Picture picture;
        for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
            for (std::uint32_t x = 0; x < image.GetWidth(); ++x) {
                picture.push_back(image.GetPixel(x, y));
            }
        }
        frames.push_back(std::move(picture));
    }
    g_displaySettings = sCommandLine::DefaultSettings();
    return frames;
}

// Colours in the picture: a flat or blank frame has few.
std::size_t ColoursIn(Picture picture) {
    std::sort(picture.begin(), picture.end());
    return static_cast<std::size_t>(std::unique(picture.begin(), picture.end()) - picture.begin());
}

int LargestChannelDifference(const Picture& a, const Picture& b) {
    int largest = a.size() == b.size() ? 0 : 255;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int da = static_cast<int>((a[i] >> shift) & 0xFF);
            const int db = static_cast<int>((b[i] >> shift) & 0xFF);
            largest = std::max(largest, std::abs(da - db));
        }
    }
    return largest;
}

} // namespace

TEST(ProductionWebGl2Test, TheWebGl2ProfileShowsTheDesktopPictures) {
    // The opening with its particles, the greeble towers (one of them a wireframe), the cube
    // volumes, the fade over the layers at the end.
    const std::vector<double> moments = {1.5, 40.0, 100.0, 145.0, 150.0};
    bool desktopIsWebGl2 = true;
    bool webGl2 = false;
    const std::vector<Picture> desktop = FramesOn(nullptr, moments, desktopIsWebGl2);
    const std::vector<Picture> browser = FramesOn("webgl2", moments, webGl2);
    ASSERT_FALSE(desktopIsWebGl2);
    ASSERT_TRUE(webGl2);
    ASSERT_EQ(desktop.size(), moments.size());
    ASSERT_EQ(browser.size(), moments.size());
    for (std::size_t i = 0; i < moments.size(); ++i) {
        EXPECT_GT(ColoursIn(desktop[i]), 500u) << moments[i] << " s";
        EXPECT_LE(LargestChannelDifference(desktop[i], browser[i]), 2) << moments[i] << " s";
    }
}

#pragma once
// One headless device for the effect tests, a window object on it, the demo's projection, and
// what the rendering tests check pixels with: points projected the way the device projects them
// and pixel centres tested against projected triangles.
#include "Engine/CKD3DTexture.h"
#include "Engine/CKD3DWindow.h"
#include "Generic/CKWString.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/Image.h"
#include "Platform/GL/MatrixMath.h"
#include "tests/HeadlessDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace FxRender {

// 16:9 like the demo's projection.
constexpr std::uint32_t kWidth = 192;
constexpr std::uint32_t kHeight = 108;

inline Platform::PresentParameters Parameters() {
    return kvt_test::HeadlessParameters(kWidth, kHeight, Platform::Format::D24S8,
                                        Platform::PresentInterval::Default);
}

// The binary's one headless device, shared by every effect test; null when none can be made.
inline Platform::Device* SharedDevice() {
    return kvt_test::SharedHeadlessDevice(Parameters());
}

// A media file beside the program, by its absolute path.
inline std::u16string Media(const char* relative) {
    const std::string path = std::string(KVT_OUTPUT_DIR) + "/" + relative;
    return CKWString::FromUtf8(path.c_str()).c_str();
}

inline Platform::Matrix Projection() {
    return Platform::MatrixPerspectiveFovLH(1.0471976f, 1.7777778f, 0.001f, 100.0f);
}

// A fresh device state, a window on it, the demo's projection and the given view.
class Frame {
public:
    explicit Frame(const Platform::Matrix& view) : m_view(view) {
        Platform::Device* device = SharedDevice();
        if (!device) {
            return;
        }
        Platform::PresentParameters parameters = Parameters();
        EXPECT_EQ(device->Reset(parameters), S_OK);
        window = std::make_unique<CKD3DWindow>(device);
        window->m_presentParameters = parameters;
        window->m_viewMatrix = view;
        device->SetTransform(Platform::TransformType::Projection, Projection());
        device->SetTransform(Platform::TransformType::View, view);
    }

    Platform::Device& Device() { return *window->m_device; }

    void Begin(std::uint32_t clearColor) {
        Device().Clear(0, nullptr, Platform::ClearFlag::Target | Platform::ClearFlag::ZBuffer,
                       clearColor, 1.0f, 0);
        Device().BeginScene();
    }
    Platform::Image End() {
        Device().EndScene();
        Platform::Image image;
        EXPECT_EQ(Device().ReadRenderTarget(nullptr, image), S_OK);
        return image;
    }

    // A world point in pixels (x to the right, y down from the top; pixel centres at integers),
    // with its projected depth.
    Platform::Vector3 Project(const Platform::Vector3& world) const {
        const Platform::Vector3 p =
            Platform::Vec3TransformCoord(world, Platform::MatrixMultiply(m_view, Projection()));
        return {(p.x + 1.0f) * 0.5f * kWidth, (1.0f - p.y) * 0.5f * kHeight, p.z};
    }

    // Draws the texture over the whole back buffer, the way a screen overlay does: pixel centres
    // at integer coordinates, so the quad starts half a pixel before the first.
    void DrawBackground(CKD3DTexture& texture) {
        using namespace Platform;
        struct Vertex {
            float x, y, z, rhw, u, v;
        };
        const float w = static_cast<float>(kWidth) - 0.5f, h = static_cast<float>(kHeight) - 0.5f;
        const Vertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0},
                                {w, -0.5f, 0.5f, 1, 1, 0},
                                {-0.5f, h, 0.5f, 1, 0, 1},
                                {w, h, 0.5f, 1, 1, 1}};
        Platform::Device& d = Device();
        d.SetRenderState(RenderState::Lighting, 0);
        d.SetRenderState(RenderState::ZEnable, 0);
        d.SetRenderState(RenderState::ZWriteEnable, 0);
        d.SetRenderState(RenderState::AlphaBlendEnable, 0);
        d.SetRenderState(RenderState::CullMode, Cull::None);
        d.SetRenderState(RenderState::FillMode, Fill::Solid);
        d.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
        d.SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
        d.SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
        d.SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Texture);
        d.SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Linear);
        d.SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Linear);
        d.SetTexture(0, texture.m_texture);
        d.SetFVF(0x104);
        EXPECT_EQ(d.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(Vertex)), S_OK);
        d.SetTexture(0, nullptr);
        d.SetRenderState(RenderState::ZEnable, 1);
        d.SetRenderState(RenderState::ZWriteEnable, 1);
    }

    std::unique_ptr<CKD3DWindow> window;

private:
    Platform::Matrix m_view;
};

struct ScreenTriangle {
    Platform::Vector3 a, b, c;
};

inline float Edge(const Platform::Vector3& a, const Platform::Vector3& b, float x, float y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

// Whether the point lies inside the triangle by at least margin pixels (either winding).
inline bool Inside(const ScreenTriangle& t, float x, float y, float margin) {
    const float area = Edge(t.a, t.b, t.c.x, t.c.y);
    if (std::fabs(area) < 1e-6f) {
        return false;
    }
    const float sign = area > 0 ? 1.0f : -1.0f;
    const Platform::Vector3* corners[3] = {&t.a, &t.b, &t.c};
    for (int i = 0; i < 3; ++i) {
        const Platform::Vector3& p = *corners[i];
        const Platform::Vector3& q = *corners[(i + 1) % 3];
        const float length = std::hypot(q.x - p.x, q.y - p.y);
        if (sign * Edge(p, q, x, y) < margin * length) {
            return false;
        }
    }
    return true;
}

// Pixels whose whole area lies inside the union of a set of triangles (every one of a grid of
// sample points in the pixel, and its centre, is covered) and pixels well clear of it (no sample
// covered in the pixel or its eight neighbours), so that the rasteriser's choices at edges and
// in slivers thinner than a pixel play no part.
struct Coverage {
    std::vector<std::pair<int, int>> interior;
    std::vector<std::pair<int, int>> exterior;
};

// The triangles an index list draws over vertices with x, y and z, as `project` puts them on
// the screen; triangles whose corners meet in one point (which draw nothing) are left out.
template <typename Vertex, typename Project>
std::vector<ScreenTriangle> IndexedTriangles(const Vertex* vertices, const std::uint32_t* indices,
                                             std::int32_t triangles, Project project) {
    std::vector<ScreenTriangle> out;
    for (std::int32_t t = 0; t < triangles; ++t) {
        const std::uint32_t* i = indices + 3 * t;
        if (i[0] == i[1] && i[1] == i[2]) {
            continue;
        }
        const auto at = [&](std::uint32_t k) {
            return project(Platform::Vector3{vertices[k].x, vertices[k].y, vertices[k].z});
        };
        out.push_back({at(i[0]), at(i[1]), at(i[2])});
    }
    return out;
}

inline Coverage Cover(const std::vector<ScreenTriangle>& triangles) {
    constexpr int kGrid = 4;
    constexpr int kSamples = kGrid * kGrid + 1;
    const int w = int(kWidth), h = int(kHeight);
    std::vector<std::uint8_t> samples(kWidth * kHeight, 0);
    std::vector<std::uint32_t> covered(kWidth * kHeight * kSamples, 0);
    for (const ScreenTriangle& t : triangles) {
        const int x0 = std::max(0, int(std::floor(std::min({t.a.x, t.b.x, t.c.x}))));
        const int x1 = std::min(w - 1, int(std::ceil(std::max({t.a.x, t.b.x, t.c.x}))) + 1);
        const int y0 = std::max(0, int(std::floor(std::min({t.a.y, t.b.y, t.c.y}))));
        const int y1 = std::min(h - 1, int(std::ceil(std::max({t.a.y, t.b.y, t.c.y}))) + 1);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                // Pixel centres sit at integer coordinates, as on the original device.
                for (int k = 0; k < kSamples; ++k) {
                    const float sx = k == kGrid * kGrid ? 0.5f : (k % kGrid + 0.5f) / kGrid;
                    const float sy = k == kGrid * kGrid ? 0.5f : (k / kGrid + 0.5f) / kGrid;
                    std::uint32_t& c = covered[(y * w + x) * kSamples + k];
                    if (!c && Inside(t, x + sx - 0.5f, y + sy - 0.5f, 0.0f)) {
                        c = 1;
                        ++samples[y * w + x];
                    }
                }
            }
        }
    }
    auto anyNear = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px >= 0 && py >= 0 && px < w && py < h && samples[py * w + px] > 0) {
                    return true;
                }
            }
        }
        return false;
    };
    Coverage coverage;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (samples[y * w + x] == kSamples) {
                coverage.interior.emplace_back(x, y);
            } else if (!anyNear(x, y)) {
                coverage.exterior.emplace_back(x, y);
            }
        }
    }
    return coverage;
}

inline float Luminance(std::uint32_t argb) {
    const float r = float((argb >> 16) & 0xFF), g = float((argb >> 8) & 0xFF),
                b = float(argb & 0xFF);
    return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}

inline float MeanLuminance(const Platform::Image& image,
                           const std::vector<std::pair<int, int>>& pixels) {
    double sum = 0;
    for (const auto& [x, y] : pixels) {
        sum += Luminance(image.GetPixel(x, y));
    }
    return pixels.empty() ? 0.0f : float(sum / pixels.size());
}

} // namespace FxRender

#define ASSERT_FX_DEVICE()                                                                         \
    ASSERT_NE(FxRender::SharedDevice(), nullptr) << "no headless device (EGL surfaceless)"

namespace FxRender {
struct Rgb {
    int r, g, b;
};
inline Rgb Split(std::uint32_t argb) {
    return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
}
} // namespace FxRender

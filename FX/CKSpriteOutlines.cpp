#include "FX/CKSpriteOutlines.h"

#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/DeviceTypes.h"
#include "Platform/GL/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// What a bilinear filter may read from, in texture coordinates: the square and the two diagonal
// bands (u + v, u - v) around every texel that is not blank, each texel's reach spreading one
// texel beyond it on every side.
struct sReach {
    float uLo = 1.0f, uHi = 0.0f, vLo = 1.0f, vHi = 0.0f;
    float sLo = 2.0f, sHi = 0.0f, dLo = 1.0f, dHi = -1.0f;
    bool any = false;
    bool whole = false;

    void Add(const sReach& other) {
        whole = whole || other.whole;
        if (!other.any) {
            return;
        }
        any = true;
        uLo = std::min(uLo, other.uLo);
        uHi = std::max(uHi, other.uHi);
        vLo = std::min(vLo, other.vLo);
        vHi = std::max(vHi, other.vHi);
        sLo = std::min(sLo, other.sLo);
        sHi = std::max(sHi, other.sHi);
        dLo = std::min(dLo, other.dLo);
        dHi = std::max(dHi, other.dHi);
    }
};

// Well beyond the rounding of interpolated coordinates, well within a texel.
constexpr float kMargin = 1.0f / 1024.0f;

bool IsBlank(std::uint32_t texel, CKSpriteOutlines::eBlank blank) {
    return blank == CKSpriteOutlines::eBlank::BLACK ? (texel & 0x00FFFFFFu) == 0
                                                    : (texel & 0xFF000000u) == 0;
}

bool MeasureLevel(Platform::Texture& texture, std::uint32_t level, CKSpriteOutlines::eBlank blank,
                  sReach& reach) {
    Platform::SurfaceDesc desc{};
    Platform::LockedRect locked{};
    if (Failed(texture.GetLevelDesc(level, desc)) ||
        Failed(texture.LockRect(level, locked, nullptr, Platform::LockFlag::ReadOnly))) {
        return false;
    }
    const float nu = static_cast<float>(desc.width);
    const float nv = static_cast<float>(desc.height);
    for (std::uint32_t j = 0; j < desc.height; ++j) {
        const auto* row = static_cast<const std::uint8_t*>(locked.bits) +
                          static_cast<std::size_t>(j) * static_cast<std::size_t>(locked.pitch);
        for (std::uint32_t i = 0; i < desc.width; ++i) {
            std::uint32_t texel = 0;
            std::memcpy(&texel, row + 4 * static_cast<std::size_t>(i), sizeof(texel));
            if (IsBlank(texel, blank)) {
                continue;
            }
            // A texel at an edge is read from the other side too, as coordinates wrap.
            if (i == 0 || j == 0 || i + 1 == desc.width || j + 1 == desc.height) {
                reach.whole = true;
            }
            const float u0 = (static_cast<float>(i) - 0.5f) / nu;
            const float u1 = (static_cast<float>(i) + 1.5f) / nu;
            const float v0 = (static_cast<float>(j) - 0.5f) / nv;
            const float v1 = (static_cast<float>(j) + 1.5f) / nv;
            reach.any = true;
            reach.uLo = std::min(reach.uLo, u0);
            reach.uHi = std::max(reach.uHi, u1);
            reach.vLo = std::min(reach.vLo, v0);
            reach.vHi = std::max(reach.vHi, v1);
            reach.sLo = std::min(reach.sLo, u0 + v0);
            reach.sHi = std::max(reach.sHi, u1 + v1);
            reach.dLo = std::min(reach.dLo, u0 - v1);
            reach.dHi = std::max(reach.dHi, u1 - v0);
        }
    }
    texture.UnlockRect(level);
    return true;
}

// The polygon kept of `in` on the side of a * u + b * v <= c.
std::uint32_t Clip(const float (&u)[8], const float (&v)[8], std::uint32_t n, float a, float b,
                   float c, float (&outU)[8], float (&outV)[8]) {
    std::uint32_t m = 0;
    for (std::uint32_t k = 0; k < n && m < 8; ++k) {
        const std::uint32_t next = (k + 1) % n;
        const float e0 = a * u[k] + b * v[k] - c;
        const float e1 = a * u[next] + b * v[next] - c;
        if (e0 <= 0.0f) {
            outU[m] = u[k];
            outV[m] = v[k];
            ++m;
        }
        if ((e0 < 0.0f) != (e1 < 0.0f) && e0 != e1 && m < 8) {
            const float t = e0 / (e0 - e1);
            outU[m] = u[k] + t * (u[next] - u[k]);
            outV[m] = v[k] + t * (v[next] - v[k]);
            ++m;
        }
    }
    return m;
}

sSpriteOutline OutlineOf(const sReach& reach) {
    sSpriteOutline outline;
    if (reach.whole) {
        const float u[4] = {0.0f, 1.0f, 1.0f, 0.0f};
        const float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        outline.corners = 4;
        std::copy(u, u + 4, outline.u);
        std::copy(v, v + 4, outline.v);
        return outline;
    }
    if (!reach.any) {
        return outline;
    }
    const float uLo = std::max(0.0f, reach.uLo - kMargin);
    const float uHi = std::min(1.0f, reach.uHi + kMargin);
    const float vLo = std::max(0.0f, reach.vLo - kMargin);
    const float vHi = std::min(1.0f, reach.vHi + kMargin);
    float u[8] = {uLo, uHi, uHi, uLo};
    float v[8] = {vLo, vLo, vHi, vHi};
    std::uint32_t n = 4;
    // u + v >= sLo, u + v <= sHi, u - v >= dLo, u - v <= dHi.
    const float planes[4][3] = {{-1.0f, -1.0f, -(reach.sLo - kMargin)},
                                {1.0f, 1.0f, reach.sHi + kMargin},
                                {-1.0f, 1.0f, -(reach.dLo - kMargin)},
                                {1.0f, -1.0f, reach.dHi + kMargin}};
    for (const auto& plane : planes) {
        float clippedU[8];
        float clippedV[8];
        n = Clip(u, v, n, plane[0], plane[1], plane[2], clippedU, clippedV);
        std::copy(clippedU, clippedU + 8, u);
        std::copy(clippedV, clippedV + 8, v);
    }
    if (n < 3) {
        return outline;
    }
    outline.corners = n;
    std::copy(u, u + n, outline.u);
    std::copy(v, v + n, outline.v);
    return outline;
}

// Below this share of the square an outline spares enough pixels to be worth its corners.
constexpr float kMostArea = 0.95f;

float Area(const sSpriteOutline& outline) {
    float twice = 0.0f;
    for (std::uint32_t k = 0; k < outline.corners; ++k) {
        const std::uint32_t next = (k + 1) % outline.corners;
        twice += outline.u[k] * outline.v[next] - outline.u[next] * outline.v[k];
    }
    return 0.5f * std::fabs(twice);
}

} // namespace

bool CKSpriteOutlines::Measure(Platform::Texture& texture, eBlank blank) {
    m_byLevels.clear();
    const std::uint32_t format = texture.GetFormat();
    if (format != Platform::Format::A8R8G8B8 && format != Platform::Format::X8R8G8B8) {
        return false;
    }
    sReach reach;
    std::vector<sSpriteOutline> outlines;
    for (std::uint32_t level = 0; level < texture.GetLevelCount(); ++level) {
        sReach own;
        if (!MeasureLevel(texture, level, blank, own)) {
            return false;
        }
        reach.Add(own);
        outlines.push_back(OutlineOf(reach));
    }
    // A texture that fills its square leaves nothing to spare.
    if (outlines.empty() || Area(outlines.front()) > kMostArea) {
        return false;
    }
    m_byLevels = std::move(outlines);
    m_texels = static_cast<float>(std::max(texture.GetWidth(), texture.GetHeight()));
    return true;
}

const sSpriteOutline& CKSpriteOutlines::ForSize(float pixels) const {
    // The level of detail the filter takes is log2 of texels a pixel; it reads that level and
    // the next, and its own estimate may round up.
    std::size_t last = m_byLevels.size() - 1;
    if (pixels > 0.0f && std::isfinite(pixels)) {
        const float lod = std::log2(m_texels / pixels);
        const float levels = std::ceil(lod) + 1.0f;
        if (levels < static_cast<float>(last)) {
            last = levels <= 0.0f ? 0 : static_cast<std::size_t>(levels);
        }
    }
    return m_byLevels[last];
}

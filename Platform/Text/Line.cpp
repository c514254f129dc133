/*
 * Draws polylines by turning their points into screen-space vertices. Draw takes pixels directly
 * and DrawTransform projects 3D points; both hand Vector4 points to DrawScreen, which builds quads
 * or thin lines and submits them in one call. In those points w holds the reciprocal of the
 * clip-space w, and zero marks a point that cannot be drawn. Begin and End touch no device state,
 * but drawing is refused outside them.
 */
#include "Platform/Text/Line.h"

#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/Text/Sprite.h"

#include <cmath>
#include <new>
#include <vector>

namespace Platform {

KResult Line::Create(Device& device, std::unique_ptr<Line>& line) {
    // The nothrow form turns a failed allocation into a null pointer, reported as a result code
    // instead of an exception.
    line.reset(new (std::nothrow) Line(device));
    return line ? S_OK : E_OUTOFMEMORY;
}

Line::~Line() = default;

KResult Line::Begin() {
    if (m_begun) {
        return DeviceResult::InvalidCall;
    }
    m_begun = true;
    return S_OK;
}

KResult Line::End() {
    if (!m_begun) {
        return DeviceResult::InvalidCall;
    }
    m_begun = false;
    return S_OK;
}

KResult Line::SetWidth(float width) {
    // Written as a negated comparison so that NaN is refused along with zero and negative widths.
    if (!(width > 0.0f) || !std::isfinite(width)) {
        return E_INVALIDARG;
    }
    m_width = width;
    return S_OK;
}

KResult Line::SetGLLines(bool glLines) {
    m_glLines = glLines;
    return S_OK;
}

KResult Line::OnLostDevice() {
    return S_OK;
}

KResult Line::OnResetDevice() {
    return S_OK;
}

KResult Line::Draw(const Vector2* points, std::uint32_t count, std::uint32_t color) {
    if (!points && count) {
        return E_POINTER;
    }
    std::vector<Vector4> screen(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // A w of 1 marks the point as drawable and gives the vertex no perspective.
        screen[i] = Vector4{points[i].x, points[i].y, 0.0f, 1.0f};
    }
    return DrawScreen(screen.data(), count, color);
}

KResult Line::DrawTransform(const Vector3* points, std::uint32_t count, const Matrix& transform,
                            std::uint32_t color) {
    if (!points && count) {
        return E_POINTER;
    }
    Viewport viewport{};
    m_device->GetViewport(viewport);
    const float depthRange = viewport.maxZ - viewport.minZ;
    std::vector<Vector4> screen(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const float in[4] = {points[i].x, points[i].y, points[i].z, 1.0f};
        float out[4] = {0, 0, 0, 0};
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r) {
                // Row vector times matrix, so a translation sits in row 3, which the fourth
                // component of 1 picks up.
                out[c] += in[r] * transform.m[r][c];
            }
        }
        // The negated test also catches a NaN w.
        if (!(out[3] > 0.0f)) {
            // Behind the eye: marked so that no segment touches it.
            screen[i] = Vector4{0, 0, 0, 0};
            continue;
        }
        const float invW = 1.0f / out[3];
        // Viewport mapping with pixel centres at integer coordinates.
        screen[i].x = static_cast<float>(viewport.x) +
                      (out[0] * invW + 1.0f) * 0.5f * static_cast<float>(viewport.width) - 0.5f;
        // Clip space has y upwards and pixels downwards, hence the subtraction from 1.
        screen[i].y = static_cast<float>(viewport.y) +
                      (1.0f - out[1] * invW) * 0.5f * static_cast<float>(viewport.height) - 0.5f;
        screen[i].z = viewport.minZ + out[2] * invW * depthRange;
        screen[i].w = invW;
    }
    return DrawScreen(screen.data(), count, color);
}

KResult Line::DrawScreen(const Vector4* points, std::uint32_t count, std::uint32_t color) {
    if (!m_begun) {
        return DeviceResult::InvalidCall;
    }
    std::vector<SpriteVertex> vertices;
    auto vertex = [&](float x, float y, const Vector4& p) {
        vertices.push_back(SpriteVertex{x, y, p.z, p.w, color, 0.0f, 0.0f});
    };
    const bool thin = m_glLines && m_width <= 1.0f;
    // Comparing i + 1 keeps a count of 0 or 1 out of the loop; count - 1 would wrap around at 0.
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        const Vector4& a = points[i];
        const Vector4& b = points[i + 1];
        if (a.w <= 0.0f || b.w <= 0.0f) {
            continue;
        }
        if (thin) {
            vertex(a.x, a.y, a);
            vertex(b.x, b.y, b);
            continue;
        }
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // Two equal points give no direction, and dividing by their length would produce NaN
        // corners.
        if (!(length > 0.0f)) {
            continue;
        }
        // The segment's normal, scaled to half the width. From (0,0) to (10,0) at width 4 the
        // offset is (0,2), so the quad spans y from -2 to 2. Segments are widened separately, with
        // no joint filled in at corners.
        const float nx = -dy / length * m_width * 0.5f;
        const float ny = dx / length * m_width * 0.5f;
        vertex(a.x + nx, a.y + ny, a);
        vertex(b.x + nx, b.y + ny, b);
        vertex(a.x - nx, a.y - ny, a);
        vertex(b.x + nx, b.y + ny, b);
        vertex(b.x - nx, b.y - ny, b);
        vertex(a.x - nx, a.y - ny, a);
    }
    if (vertices.empty()) {
        return S_OK;
    }
    return DrawScreenPrimitives(
        *m_device, nullptr, thin ? PrimitiveType::LineList : PrimitiveType::TriangleList,
        vertices.data(), static_cast<std::uint32_t>(vertices.size()), true, true);
}

} // namespace Platform

#pragma once
// Wide lines: polylines drawn as screen-space quads of a width in pixels, either from pixel
// coordinates or from 3D points taken through a transform into clip space.
#include <cstdint>
#include <memory>

#include "Generic/ResultCodes.h"
#include "Platform/GL/DeviceTypes.h"

namespace Platform {

class Device;

struct Vector2 {
    float x, y;
};

class Line {
public:
    static KResult Create(Device& device, std::unique_ptr<Line>& line);
    ~Line();
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    // Each draw restores the states it changes; depth testing stays as the caller set it.
    KResult Begin();
    // A polyline through points in pixels.
    KResult Draw(const Vector2* points, std::uint32_t count, std::uint32_t color);
    // A polyline through points multiplied (as rows) by transform into clip space; segments with
    // an end behind the eye (w <= 0) are left out.
    KResult DrawTransform(const Vector3* points, std::uint32_t count, const Matrix& transform,
                          std::uint32_t color);
    KResult End();

    KResult SetWidth(float width);
    float GetWidth() const { return m_width; }
    // Thin device lines instead of quads when the width is 1.
    KResult SetGLLines(bool glLines);
    bool GetGLLines() const { return m_glLines; }

    KResult OnLostDevice();
    KResult OnResetDevice();

private:
    explicit Line(Device& device) : m_device(&device) {}
    KResult DrawScreen(const Vector4* points, std::uint32_t count, std::uint32_t color);

    Device* m_device;
    float m_width = 1.0f;
    bool m_glLines = false;
    bool m_begun = false;
};

} // namespace Platform

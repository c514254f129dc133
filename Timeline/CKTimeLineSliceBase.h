#pragma once
// The common part of every slice of the sequence: its time range, how it is interpolated and what
// it switches or drives. The five interpolation operations each write the slice's value for t
// into its target; the slice list picks one by the slice's mode.
#include <cstdint>

class CKFx;
struct sSliceList;

// Interpolation modes as stored in slices and camera spline files.
enum : std::int32_t {
    kSliceModeStep = 0,
    kSliceModeLinear = 1,
    kSliceModeCosine = 2,
    kSliceModeCubic = 3,
    kSliceModeCatmullRom = 4,
};

class CKTimeLineSliceBase {
public:
    virtual void interpolateLinear(float t) = 0;
    virtual void interpolateCosine(float t) = 0;
    virtual void interpolateCubic(float t) = 0;
    virtual void interpolateCatmullRom(float t) = 0;
    virtual void interpolateStep(float t) = 0;
    // The slice list owns its slices through base pointers, so it destroys them through this.
    virtual ~CKTimeLineSliceBase() = default;

    bool IsEffectSlice() const { return m_effect != nullptr; }
    bool IsCameraSpline() const;
    // Writes the value for t through the operation of the slice's mode; other modes write nothing.
    void ApplyMode(float t);
    // The slice's colour as 32-bit ARGB: each component times 255, truncated and clamped.
    std::uint32_t ColourARGB() const;

    float m_startTime = -1.0f;
    float m_endTime = -1.0f;
    std::int32_t m_mode = kSliceModeStep;
    CKFx* m_effect = nullptr;
    sSliceList* m_list = nullptr;
    float m_colour[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    std::int32_t m_kindFlags = 0;
    bool m_enabled = true;
    std::int32_t m_splineSet = -1;
};

#pragma once
// The timeline object: it knows the demo's slice list, keeps the splines shown in the timeline
// view with their key points, carries the cursor time, and loads and saves the camera path. The
// view itself (the band at the bottom of the screen, its drawing and key editing) builds on the
// fields below.
#include "Console/CKGUIObject.h"
#include "Engine/CKIndexBuffer.h"
#include "Engine/CKRenderStateBlock.h"
#include "Engine/CKVertexBuffer.h"
#include "Engine/VertexTypes.h"
#include "Generic/CKArray.h"
#include "Generic/CKWString.h"
#include "Timeline/CameraSplines.h"
#include "Timeline/TimeLineSplines.h"
#include "Timeline/sSliceList.h"

#include <cstdint>

class CKCamera;
class CKFontSet;

class CKFxTimeLine : public CKGUIObject {
public:
    struct sCurveSample {
        float x;
        float y;
    };
    struct sScreenPoint {
        float x;
        float y;
        float splineIndex;
        float keyIndex;
    };

    CKFxTimeLine();
    ~CKFxTimeLine() override;

    KResult Init(CKD3DWindow* window) override;
    // Takes the frame time as the cursor time while visible.
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override;
    KResult Render(CKD3DWindow* window) override;
    KResult OnLostDevice() override;
    KResult OnResetDevice(CKD3DWindow* window) override;

    void SetSliceList(sSliceList* list) { m_sliceList = list; }
    sSliceList* GetSliceList() const { return m_sliceList; }
    void SetLength(float seconds) { m_length = seconds; }
    float GetLength() const { return m_length; }
    float GetCursorTime() const { return m_cursorTime; }
    const TimeLineSplines& GetSplines() const { return m_splines; }

    // The shown splines (0, or E_FAIL when nothing matched).
    KResult clearSplines();
    KResult addSplineSet(std::int32_t n);
    KResult addSpline(std::int32_t index);
    KResult removeSplineSet(std::int32_t set);
    KResult removeSpline(std::int32_t index);
    KResult enableSplineSet(std::int32_t set);
    KResult disableSplineSet(std::int32_t set);
    KResult enableSpline(std::int32_t index);
    KResult disableSpline(std::int32_t index);
    void rebuildSplinePoints();
    std::int32_t groupSplineSets(CKArray<sSplineSetGroup>* out) const;

    // The camera spline file, for the camera's position and angles (a null camera leaves the
    // loaded splines without targets).
    KResult saveCameraSplines(const CKWString& fileName);
    KResult loadCameraSplines(const CKWString& fileName, CKCamera* camera);
    // The key point file "camera.dat" in the working folder.
    KResult saveKeyPoints();
    KResult loadKeyPoints();

    // The camera fields camera splines drive.
    static sCameraTargets CameraTargets(CKCamera* camera);

    CKVertexBuffer<sPreTransformedColoredVertex>* m_vertexBuffer = nullptr;
    CKIndexBuffer<std::uint32_t>* m_indexBuffer = nullptr;
    CKRenderStateBlock m_renderStates;
    // Not owned.
    sSliceList* m_sliceList = nullptr;
    // Not owned; set by the demo when its tools are on.
    CKFontSet* m_fontCache = nullptr;
    float m_top = 0.0f;
    float m_left = 0.0f;
    float m_bandHeight = 200.0f;
    float m_bandWidth = 1.0f;
    float m_length = 0.0f;
    float m_horizontalScale = 1.0f;
    float m_verticalScale = 1.0f;
    CKArray<sCurveSample> m_curveSamples;
    CKArray<sScreenPoint> m_screenPoints;
    TimeLineSplines m_splines;
    std::int32_t m_selectedPoint = -1;
    float m_cursorX = 0.0f;
    float m_cursorTime = 0.0f;
};

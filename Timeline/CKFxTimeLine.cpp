#include "Timeline/CKFxTimeLine.h"

#include "Engine/CKCamera.h"
#include "Timeline/KeyPointFile.h"

CKFxTimeLine::CKFxTimeLine() {
    m_visible = false;
}

CKFxTimeLine::~CKFxTimeLine() {
    delete m_vertexBuffer;
    m_vertexBuffer = nullptr;
    delete m_indexBuffer;
    m_indexBuffer = nullptr;
    m_splines.RemoveAll();
    m_screenPoints.RemoveAll();
    m_curveSamples.RemoveAll();
}

// The band's buffers and render states belong to the view's drawing, which is not built yet.
KResult CKFxTimeLine::Init(CKD3DWindow*) {
    return S_OK;
}

KResult CKFxTimeLine::Update(CKD3DWindow*, float, const float*, const int*, float, float,
                             float time) {
    if (m_visible)
        m_cursorTime = time;
    return S_OK;
}

KResult CKFxTimeLine::Render(CKD3DWindow*) {
    return S_OK;
}

KResult CKFxTimeLine::OnLostDevice() {
    return S_OK;
}

KResult CKFxTimeLine::OnResetDevice(CKD3DWindow*) {
    return S_OK;
}

KResult CKFxTimeLine::clearSplines() {
    ::clearSplines(&m_splines);
    return S_OK;
}

KResult CKFxTimeLine::addSplineSet(std::int32_t n) {
    return ::addSplineSet(&m_splines, m_sliceList, n);
}

KResult CKFxTimeLine::addSpline(std::int32_t index) {
    return ::addSpline(&m_splines, m_sliceList, index);
}

KResult CKFxTimeLine::removeSplineSet(std::int32_t set) {
    return ::removeSplineSet(&m_splines, m_sliceList, set);
}

KResult CKFxTimeLine::removeSpline(std::int32_t index) {
    return ::removeSpline(&m_splines, m_sliceList, index);
}

KResult CKFxTimeLine::enableSplineSet(std::int32_t set) {
    return ::enableSplineSet(&m_splines, m_sliceList, set);
}

KResult CKFxTimeLine::disableSplineSet(std::int32_t set) {
    return ::disableSplineSet(&m_splines, m_sliceList, set);
}

KResult CKFxTimeLine::enableSpline(std::int32_t index) {
    return ::enableSpline(&m_splines, m_sliceList, index);
}

KResult CKFxTimeLine::disableSpline(std::int32_t index) {
    return ::disableSpline(&m_splines, m_sliceList, index);
}

void CKFxTimeLine::rebuildSplinePoints() {
    ::rebuildSplinePoints(&m_splines, m_sliceList);
}

std::int32_t CKFxTimeLine::groupSplineSets(CKArray<sSplineSetGroup>* out) const {
    return ::groupSplineSets(m_sliceList, out);
}

KResult CKFxTimeLine::saveCameraSplines(const CKWString& fileName) {
    if (m_sliceList == nullptr)
        return E_FAIL;
    return ::saveCameraSplines(m_sliceList, fileName);
}

KResult CKFxTimeLine::loadCameraSplines(const CKWString& fileName, CKCamera* camera) {
    if (m_sliceList == nullptr)
        return E_FAIL;
    const KResult result = loadCameraSplineFile(m_sliceList, fileName, CameraTargets(camera));
    if (Succeeded(result))
        rebuildSplinePoints();
    return result;
}

KResult CKFxTimeLine::saveKeyPoints() {
    return ::saveKeyPoints(&m_splines, m_sliceList, CKWString(kKeyPointFileName));
}

KResult CKFxTimeLine::loadKeyPoints() {
    if (m_sliceList == nullptr)
        return E_FAIL;
    return ::loadKeyPoints(&m_splines, m_sliceList, CKWString(kKeyPointFileName));
}

sCameraTargets CKFxTimeLine::CameraTargets(CKCamera* camera) {
    if (camera == nullptr)
        return {};
    return {&camera->m_position.x, &camera->m_position.y, &camera->m_position.z,
            &camera->m_rotation.x, &camera->m_rotation.y, &camera->m_rotation.z};
}

#pragma once
// The timeline object and the authors' camera-path editor: it knows the demo's slice list, keeps
// the splines shown in the view with their key points, carries the cursor time, loads and saves
// the camera path, and draws the band along the bottom of the screen in which the shown splines'
// keys are sought, inserted, deleted, dragged, zeroed and recorded from the camera.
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
#include "Timeline/sTimeLineLink.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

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

    // Keys the view edits with, as the demo forwards their release.
    static constexpr int kKeyPageUp = 0x21;
    static constexpr int kKeyPageDown = 0x22;
    static constexpr int kKeyHome = 0x24;
    static constexpr int kKeyInsert = 0x2D;
    static constexpr int kKeyDelete = 0x2E;
    static constexpr int kKeyF6 = 0x75;
    static constexpr int kKeyF9 = 0x78;
    // Wheel key-state flags of a held Shift and Control.
    static constexpr int kKeyStateShift = 0x0004;
    static constexpr int kKeyStateControl = 0x0008;
    // Control and the wheel zoom the time axis by this much a notch, up to kMaxZoom times the
    // whole music across the band.
    static constexpr float kZoomStep = 1.25f;
    static constexpr float kMaxZoom = 64.0f;
    // How near the pointer a key must be for its readout to show.
    static constexpr float kReadoutRadius = 6.0f;
    static constexpr float kPickRadius = 3.0f;
    static constexpr float kSnapDistance = 10.0f;
    static constexpr std::int32_t kSamplesPerPair = 50;
    static constexpr float kNoNextKey = 100000.0f;
    // Where the camera splines go when a run ends with changes that were never saved.
    static constexpr const char16_t* kAutosaveFileName = u"camera.autosave.dat";

    // One segment of the band's geometry as it is uploaded: vertices, indices and the number of
    // primitives they make.
    struct sViewSegment {
        const char* name;
        std::int32_t primitiveType;
        std::vector<sPreTransformedColoredVertex> vertices;
        std::vector<std::uint32_t> indices;
        std::int32_t primitiveCount = 0;
    };
    enum : std::int32_t { kBackground = 0, kMiscBG = 1, kSplines = 2, kMiscFG = 3, kSegments = 4 };

    CKFxTimeLine();
    ~CKFxTimeLine() override;

    // Render states, the band's layout at the bottom of the back buffer and its buffers.
    KResult Init(CKD3DWindow* window) override;
    // While visible: takes the frame time as the cursor time, records keys from their targets in
    // EDIT and rebuilds the band's geometry.
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override;
    // Draws the band, the curves, the keys, the cursor, the cursor time and the mode name.
    KResult Render(CKD3DWindow* window) override;
    KResult OnLostDevice() override;
    KResult OnResetDevice(CKD3DWindow* window) override;

    // Picks the first key within the pick radius.
    int OnMouseDown(int x, int y) override;
    int OnMouseUp(int x, int y) override;
    // In EDIT, drags the picked key: its value follows the mouse, its time too while it stays
    // between its neighbours, snapping to other keys nearby.
    int OnMouseMove(int x, int y) override;
    // Without Shift, one notch adds 1 pixel per unit to the vertical scale; with Control it
    // zooms the time axis instead, keeping the time under the pointer where it is.
    int OnMouseWheel(int delta, int x, int y, int keyState) override;
    // Where the pointer is, button held or not: the key under it is read out.
    void SetPointer(int x, int y);
    // Page Up/Down seek from key to key; in EDIT, Home zeroes, Insert inserts and Delete deletes
    // the keys at the cursor; F6 and F9 save and load the key point file.
    int OnKeyUp(int virtualKey) override;

    // The editing operations behind the keys.
    float previousKeyTime() const;
    float nextKeyTime() const;
    void seekTo(float seconds);
    // A key at the cursor on every shown spline that has none within 0.001 s of it.
    void insertKeys();
    void deleteKeys();
    // Copies the camera (every target's current value) into the keys at the cursor of every
    // enabled shown spline of the same set; zeroing sets the targets to 0 first.
    void recordKeys(bool zero);
    // Puts every enabled shown spline's target on its key at the cursor, if it has one there.
    void moveTargetsToKeys();
    // Run after the slice list has been applied: while keys are recorded (EDIT, view shown) the
    // camera stands exactly on the keys at the cursor. The music stops on a sample, a little off
    // the key's time, and the curve there is a little off the key: recording that back would
    // creep the keys away frame by frame with nobody touching them.
    void holdTargetsOnKeys();
    // A key starting a segment within 0.001 s of the cursor.
    bool isAtCursor(float keyTime) const;
    // Any key of the slice, its last one too, within 0.001 s of the cursor.
    bool hasKeyAtCursor(const CKTimeLineSlice<float>& slice) const;

    // Rebuilds the screen points and the four segments for a back buffer of that size.
    void buildGeometry(float windowWidth, float windowHeight);
    const sViewSegment& ViewSegment(std::int32_t k) const { return m_view[k]; }
    // The texts the view prints.
    CKWString CursorTimeText() const;
    // The screen point being dragged, else the nearest within kReadoutRadius of the pointer; -1.
    std::int32_t ReadoutPoint() const;
    // The axis, time, beat and value of a screen point's key ("x  40.33 s  beat 123.00  1.500").
    CKWString KeyReadout(std::int32_t point) const;
    const char16_t* ModeName() const;
    std::uint32_t ModeColour() const;
    std::int32_t PlayMode() const;
    float Mid() const { return m_mid; }

    void SetTimeLineLink(const sTimeLineLink* link) { m_link = link; }
    void SetFontCache(CKFontSet* fonts) { m_fontCache = fonts; }
    void SetCursorTime(float seconds) { m_cursorTime = seconds; }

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
    KResult loadCameraSplines(const CKWString& fileName, CKCamera* camera,
                              CKWString* reason = nullptr);
    // True when the camera splines differ from what was last saved or loaded (from having none,
    // when neither happened).
    bool cameraSplinesChanged() const;
    // Run at the end of a run: when the camera splines have changes that were never saved, writes
    // them in the camera spline format (a relative name lands in the media folder) and says so
    // in the log and on standard error. S_FALSE when there was nothing to keep, E_FAIL when the
    // file could not be written.
    KResult saveUnsavedCameraSplines(const CKWString& fileName = AutosavePath());
    // kAutosaveFileName in the folder the program writes into (WritableFolder).
    static CKWString AutosavePath();
    // For the start of a run: when the autosave is newer than the camera path (or that is
    // missing), the line that says so with the console line that loads it; else empty. Without
    // it the next run's autosave would replace the edits unseen.
    static CKWString AutosaveNotice(const std::string& autosavePath, const std::string& cameraPath);
    // The key point file "camera.dat" in the working folder.
    KResult saveKeyPoints();
    KResult loadKeyPoints();
    // The same for F6 and F9: the console and the log say what was written or read, or why not.
    KResult saveKeyPointsAnswered();
    KResult loadKeyPointsAnswered();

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
    // 1: the whole music across the band; more: a part of it, from m_left (at most 0).
    float m_zoom = 1.0f;
    // The tools' scale for the back buffer (GUIScale): the band, the keys and the texts.
    float m_uiScale = 1.0f;

private:
    void appendCurve(const sTimeLineSpline& spline, std::uint32_t colour);
    void fillBuffers();
    KResult createBuffers(CKD3DWindow* window);
    KResult recordRenderStates(CKD3DWindow* window);
    // The slice a shown spline edits, when it is a float value slice.
    CKTimeLineSlice<float>* editedSlice(std::int32_t shownIndex) const;
    void rememberSavedCameraSplines();
    void say(const CKWString& line) const;
    // Keeps the zoomed time axis over the band: no time before 0 or after the end shows.
    void clampLeft();

    // The frame time of the previous update while visible; NaN before the first.
    float m_lastUpdateTime = std::numeric_limits<float>::quiet_NaN();
    float m_pointerX = -1000.0f;
    float m_pointerY = -1000.0f;
    // The centre line the geometry was last built around.
    float m_mid = 100.0f;
    sViewSegment m_view[kSegments];
    const sTimeLineLink* m_link = nullptr;
    // The camera spline file's bytes as last saved or loaded; empty: never.
    std::vector<std::uint8_t> m_savedCameraSplines;
};

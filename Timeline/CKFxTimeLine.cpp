/*
 * Draws a band along the window's bottom with the splines' curves and keys over a time axis, and
 * edits the keys by mouse and keyboard. Update works out scales and cursor, records the camera's
 * values into keys in edit mode, then builds four view segments and fills the buffers that Render
 * draws. The slices in m_sliceList hold the data: edits go there, and rebuildSplinePoints then
 * brings the drawn key points in m_splines up to date. The mouse handlers pick from
 * m_screenPoints, the places worked out by the last visible Update.
 */
#include "Timeline/CKFxTimeLine.h"

#include "Console/CommandText.h"
#include "Console/GUIText.h"
#include "Engine/CKCamera.h"
#include "Engine/CKD3DWindow.h"
#include "Generic/CKLogFile.h"
#include "Generic/FilePath.h"
#include "Generic/ProgramFolders.h"
#include "Timeline/KeyPointFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>

namespace {

constexpr float kPi = 3.1415927f;
constexpr std::uint32_t kBandColour = 0xB4000000u;
constexpr std::uint32_t kHighlightColour = 0x96646464u;
constexpr std::uint32_t kDisabledColour = 0xFF646464u;
constexpr std::uint32_t kZeroLineColour = 0xFFC8C8C8u;
constexpr std::uint32_t kPiLineColour = 0xFF646464u;
constexpr std::uint32_t kKeyColour = 0xFFFF0000u;
constexpr std::uint32_t kCursorColour = 0xFFFFFFFFu;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kYellow = 0xFFFFFF00u;
// Seconds either side of a key within which the cursor counts as on it: a key at 2.0 is met from
// 2.0005 but not from 2.002.
constexpr float kAtCursor = 0.001f;
// Larger than the band's first texts (10 and 12 pixels), which were hard to read at 1280x720.
constexpr std::int32_t kCursorFontHeight = 13;
constexpr std::int32_t kModeFontHeight = 14;
constexpr std::int32_t kReadoutFontHeight = 15;
// Seconds past the cursor at which the search for the next key begins. Wider than kAtCursor, so
// that music which stopped slightly short of a key does not find that same key again.
constexpr float kPastCursor = 0.01f;

// The curve goes through y1 at u = 0 and y2 at u = 1; y0 and y3 only shape the slopes there.
// Evenly spaced values give a straight line: 0, 1, 2, 3 at u = 0.5 yield 1.5.
float catmullRom(float y0, float y1, float y2, float y3, float u) {
    return 0.5f * (2.0f * y1 + (y2 - y0) * u + (2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3) * u * u +
                   (3.0f * y1 - y0 - 3.0f * y2 + y3) * u * u * u);
}

void addVertex(CKFxTimeLine::sViewSegment& segment, float x, float y, std::uint32_t colour) {
    segment.vertices.push_back(sPreTransformedColoredVertex{x, y, 0.0f, 0.0f, colour});
}

// a and b are positions within this segment's own vertices. primitiveCount counts lines, not
// indices, and has to grow with them because fillBuffers passes it on as it is.
void addLine(CKFxTimeLine::sViewSegment& segment, std::uint32_t a, std::uint32_t b) {
    segment.indices.push_back(a);
    segment.indices.push_back(b);
    ++segment.primitiveCount;
}

// Clearing keeps the vectors' capacity, so rebuilding the picture every frame soon stops
// allocating.
void clearSegment(CKFxTimeLine::sViewSegment& segment) {
    segment.vertices.clear();
    segment.indices.clear();
    segment.primitiveCount = 0;
}

// Key i of a slice of n segments: the start of segment i, or the end of the last one for i = n.
float keyTime(const CKTimeLineSlice<float>& slice, std::int32_t i) {
    // n segments have n + 1 keys: segments 0 to 2 and 2 to 5 give the keys 0, 2 and 5. The slice
    // must have at least one segment, since with none the last line would ask for segment -1.
    const std::int32_t n = slice.SegmentCount();
    return i < n ? slice.SegmentAt(i).t0 : slice.SegmentAt(n - 1).t1;
}

void writeStandardError(const CKWString& text) {
    std::fprintf(stderr, "%s\n", text.ToUtf8().c_str());
}

} // namespace

CKFxTimeLine::CKFxTimeLine() {
    m_visible = false;
    // The names are how fillBuffers and Render find a segment in both buffers, so each has to be
    // distinct and the same in the two. The background is filled with triangles, the rest is
    // lines.
    m_view[kBackground].name = "Background";
    m_view[kBackground].primitiveType = Platform::PrimitiveType::TriangleList;
    m_view[kMiscBG].name = "MiscBG";
    m_view[kMiscBG].primitiveType = Platform::PrimitiveType::LineList;
    m_view[kSplines].name = "Splines";
    m_view[kSplines].primitiveType = Platform::PrimitiveType::LineList;
    m_view[kMiscFG].name = "MiscFG";
    m_view[kMiscFG].primitiveType = Platform::PrimitiveType::LineList;
}

CKFxTimeLine::~CKFxTimeLine() {
    delete m_vertexBuffer;
    m_vertexBuffer = nullptr;
    delete m_indexBuffer;
    m_indexBuffer = nullptr;
    m_renderStates.ReleaseStateBlock();
    m_splines.RemoveAll();
    m_screenPoints.RemoveAll();
    m_curveSamples.RemoveAll();
}

KResult CKFxTimeLine::recordRenderStates(CKD3DWindow* window) {
    return RecordPanelStates(m_renderStates, window);
}

// Each buffer is made once and kept, so a second Init adds no segments twice. If the index buffer
// cannot be allocated the vertex buffer stays, and a later call goes on from there.
KResult CKFxTimeLine::createBuffers(CKD3DWindow* window) {
    Platform::Device* device = window->m_device;
    if (m_vertexBuffer == nullptr) {
        m_vertexBuffer = new (std::nothrow) CKVertexBuffer<sPreTransformedColoredVertex>(device);
        if (m_vertexBuffer == nullptr)
            return E_OUTOFMEMORY;
        for (const sViewSegment& segment : m_view)
            m_vertexBuffer->AddSegment(segment.name, segment.primitiveType);
    }
    if (m_indexBuffer == nullptr) {
        m_indexBuffer = new (std::nothrow) CKIndexBuffer<std::uint32_t>(device, false, 0);
        if (m_indexBuffer == nullptr)
            return E_OUTOFMEMORY;
        for (const sViewSegment& segment : m_view)
            m_indexBuffer->AddSegment(segment.name, segment.primitiveType);
    }
    return S_OK;
}

KResult CKFxTimeLine::Init(CKD3DWindow* window) {
    if (window == nullptr)
        return E_POINTER;
    // Without a device there is nothing to record into; the layout and the model still work.
    if (window->m_device != nullptr)
        recordRenderStates(window);
    m_uiScale = GUIScale(window->m_height);
    // At a scale of 1 in a window 720 pixels high the band is 200 high, its top lies at 520 and
    // its zero line at 620.
    m_bandHeight = 200.0f * m_uiScale;
    m_bandWidth = static_cast<float>(window->m_width);
    m_left = 0.0f;
    m_top = static_cast<float>(window->m_height) - m_bandHeight;
    m_mid = m_top + m_bandHeight * 0.5f;
    return createBuffers(window);
}

// Hidden, it leaves everything untouched: the cursor time, the geometry and the screen points stay
// those of the last visible update.
KResult CKFxTimeLine::Update(CKD3DWindow* window, float, const float*, const int*, float, float,
                             float time) {
    if (!m_visible || window == nullptr)
        return S_OK;
    m_cursorTime = time;
    // Before the script has given the music's length there is no time axis to draw on.
    const bool hasLength = m_length > 0.0f;
    // With 100 s of music on a band 1000 pixels wide, 25 s lies at x = 250 at zoom 1 and m_left =
    // 0, and the horizontal scale is 10 pixels a second. Zoom 2 doubles both. A zero scale stands
    // for having no time axis, and the mouse handlers test for it before dividing.
    m_cursorX = hasLength ? m_left + time / m_length * m_bandWidth * m_zoom : 0.0f;
    m_mid = m_bandHeight * 0.5f + m_top;
    m_horizontalScale = hasLength ? m_bandWidth / m_length * m_zoom : 0.0f;
    m_top = static_cast<float>(window->m_height) - m_bandHeight;
    // Arriving on a key (a seek), the camera still holds the pose of where it came from, and the
    // slice list may take several frames to catch up after a jump back: the camera is put on
    // the keys first, so that recording does not overwrite them with that old pose.
    const bool arrived = time != m_lastUpdateTime;
    m_lastUpdateTime = time;
    // Zoomed in, a cursor that plays or seeks out of the band brings the band to it; one that
    // stands still leaves the author looking where they zoomed.
    if (arrived && hasLength && (m_cursorX < 0.0f || m_cursorX > m_bandWidth)) {
        // Centres the cursor, then lets the clamp correct that near the ends, which is why the
        // cursor's x is worked out again. With a band of 1000, 100 s of music and 20 pixels a
        // second, 70 s gives m_left = -900 and x = 500, while 95 s is clamped from -1400 to -1000
        // and gives x = 900.
        m_left = m_bandWidth * 0.5f - m_horizontalScale * time;
        clampLeft();
        m_cursorX = m_left + m_horizontalScale * time;
    }
    if (PlayMode() == kPlayModeEdit) {
        if (arrived)
            moveTargetsToKeys();
        // On arrival the targets have just been given the keys' values, so this writes back what
        // was there. On later frames at the same time, whatever has moved the camera since goes
        // into the key.
        recordKeys(false);
    }
    // Comes after the recording, so that the curves already show the values just written.
    buildGeometry(static_cast<float>(window->m_width), static_cast<float>(window->m_height));
    fillBuffers();
    return S_OK;
}

void CKFxTimeLine::appendCurve(const sTimeLineSpline& spline, std::uint32_t colour) {
    const CKArray<sKeyPoint>& keys = spline.keyPoints;
    const std::int32_t m = keys.GetCount() - 1;
    m_curveSamples.RemoveAll();
    for (std::int32_t i = 0; i < m; ++i) {
        // The first and last pair lack an outer neighbour, so the end key stands in for it. With
        // keys 0, 1 and 2 the first pair uses 0, 0, 1, 2 and the second 0, 1, 2, 2.
        const float y0 = keys[i > 0 ? i - 1 : i].value;
        const float y1 = keys[i].value;
        const float y2 = keys[i + 1].value;
        const float y3 = keys[i + 2 <= m ? i + 2 : i + 1].value;
        const float t0 = keys[i].time;
        const float t1 = keys[i + 1].time;
        for (std::int32_t j = 0; j < kSamplesPerPair; ++j) {
            const float u = static_cast<float>(j) / static_cast<float>(kSamplesPerPair);
            m_curveSamples.Append(
                sCurveSample{m_left + m_horizontalScale * (t0 + (t1 - t0) * u),
                             m_mid + m_verticalScale * catmullRom(y0, y1, y2, y3, u)});
        }
    }
    sViewSegment& segment = m_view[kSplines];
    // All curves share one segment, so a curve's indices start where the one before it ended. The
    // first sample adds no line, which keeps neighbouring curves from being joined.
    const std::uint32_t first = static_cast<std::uint32_t>(segment.vertices.size());
    for (std::int32_t p = 0; p < m_curveSamples.GetCount(); ++p) {
        addVertex(segment, m_curveSamples[p].x, m_curveSamples[p].y, colour);
        if (p > 0)
            addLine(segment, first + static_cast<std::uint32_t>(p) - 1,
                    first + static_cast<std::uint32_t>(p));
    }
}

void CKFxTimeLine::buildGeometry(float windowWidth, float windowHeight) {
    for (sViewSegment& segment : m_view)
        clearSegment(segment);

    // The keys first: the highlight behind the picked key needs their places.
    sViewSegment& fg = m_view[kMiscFG];
    m_screenPoints.RemoveAll();
    for (std::int32_t s = 0; s < m_splines.GetCount(); ++s) {
        const CKArray<sKeyPoint>& keys = m_splines[s].keyPoints;
        for (std::int32_t k = 0; k < keys.GetCount(); ++k) {
            const float x = m_left + m_horizontalScale * keys[k].time;
            const float y = m_verticalScale * keys[k].value + m_mid;
            // Points are appended spline by spline and key by key, so neighbours in the list are
            // neighbouring keys as long as the spline stays the same. The highlight below and the
            // picking both depend on this order. The two indices travel as floats and are cast
            // back where they are used.
            m_screenPoints.Append(sScreenPoint{x, y, static_cast<float>(s), static_cast<float>(k)});
            const std::uint32_t first = static_cast<std::uint32_t>(fg.vertices.size());
            const float half = 3.0f * m_uiScale;
            // The outline of a square, 6 pixels wide at scale 1: the corners are top left, top
            // right, bottom left and bottom right, and the four lines go round them.
            addVertex(fg, x - half, y - half, kKeyColour);
            addVertex(fg, x + half, y - half, kKeyColour);
            addVertex(fg, x - half, y + half, kKeyColour);
            addVertex(fg, x + half, y + half, kKeyColour);
            addLine(fg, first + 0, first + 1);
            addLine(fg, first + 1, first + 3);
            addLine(fg, first + 2, first + 3);
            addLine(fg, first + 2, first + 0);
        }
    }
    const std::uint32_t cursor = static_cast<std::uint32_t>(fg.vertices.size());
    addVertex(fg, m_cursorX, m_top, kCursorColour);
    addVertex(fg, m_cursorX, windowHeight, kCursorColour);
    addLine(fg, cursor, cursor + 1);

    sViewSegment& bg = m_view[kBackground];
    addVertex(bg, 0.0f, m_top, kBandColour);
    addVertex(bg, windowWidth, m_top, kBandColour);
    addVertex(bg, 0.0f, windowHeight, kBandColour);
    addVertex(bg, windowWidth, windowHeight, kBandColour);
    const std::int32_t count = m_screenPoints.GetCount();
    // The selection is only a position in m_screenPoints, which has just been rebuilt and may be
    // shorter than when the key was picked, hence the new range check.
    if (m_selectedPoint >= 0 && m_selectedPoint < count) {
        const sScreenPoint& picked = m_screenPoints[m_selectedPoint];
        const std::int32_t keyCount =
            m_splines[static_cast<std::int32_t>(picked.splineIndex)].keyPoints.GetCount();
        const bool lastKey = static_cast<std::int32_t>(picked.keyIndex) == keyCount - 1;
        // The highlight covers the stretch from the picked key to the next one, or back to the
        // previous one for a spline's last key. Of three keys at list positions 0 to 2, picking 0
        // pairs it with 1, and picking 2 pairs it with 1 as well.
        const std::int32_t other = lastKey ? m_selectedPoint - 1 : m_selectedPoint + 1;
        const float a = picked.x;
        const float b = other >= 0 && other < count ? m_screenPoints[other].x : a;
        addVertex(bg, a, m_top, kHighlightColour);
        addVertex(bg, b, m_top, kHighlightColour);
        addVertex(bg, a, windowHeight, kHighlightColour);
        addVertex(bg, b, windowHeight, kHighlightColour);
    } else {
        // Four transparent corners on one spot stand in for the highlight, so that the fixed index
        // list below always has its eight vertices.
        for (int i = 0; i < 4; ++i)
            addVertex(bg, 0.0f, 0.0f, 0u);
    }
    // Two quads of two triangles each: vertices 0 to 3 are the band, 4 to 7 the highlight. The
    // vertices above must therefore be added in just this order.
    bg.indices = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};
    bg.primitiveCount = 4;

    for (std::int32_t s = 0; s < m_splines.GetCount(); ++s) {
        const sTimeLineSpline& spline = m_splines[s];
        // A spline without a shown slice, or with a single key, gets no curve; the squares of its
        // keys have been added above all the same.
        const CKTimeLineSliceBase* slice = shownSplineSlice(spline, m_sliceList);
        if (slice == nullptr || spline.keyPoints.GetCount() < 2)
            continue;
        appendCurve(spline, spline.enabled ? slice->ColourARGB() : kDisabledColour);
    }

    sViewSegment& misc = m_view[kMiscBG];
    // The time axis as far as it lies over the band: zoomed, it starts left of it.
    const float left = std::max(m_left, 0.0f);
    const float right = std::min(m_left + m_bandWidth * m_zoom, m_bandWidth);
    // The outer lines mark plus and minus pi on the value scale: at a vertical scale of 10 they
    // lie about 31 pixels either side of the zero line.
    const float piOffset = m_verticalScale * kPi;
    addVertex(misc, left, m_mid, kZeroLineColour);
    addVertex(misc, right, m_mid, kZeroLineColour);
    addVertex(misc, left, m_mid - piOffset, kPiLineColour);
    addVertex(misc, right, m_mid - piOffset, kPiLineColour);
    addVertex(misc, left, m_mid + piOffset, kPiLineColour);
    addVertex(misc, right, m_mid + piOffset, kPiLineColour);
    addLine(misc, 0, 1);
    addLine(misc, 2, 3);
    addLine(misc, 4, 5);
}

void CKFxTimeLine::fillBuffers() {
    if (m_vertexBuffer == nullptr || m_indexBuffer == nullptr)
        return;
    for (const sViewSegment& segment : m_view) {
        m_vertexBuffer->SetSegmentData(segment.name, segment.vertices.data(),
                                       static_cast<std::int32_t>(segment.vertices.size()),
                                       static_cast<std::int32_t>(segment.vertices.size()));
        m_indexBuffer->SetSegmentData(segment.name, segment.indices.data(),
                                      static_cast<std::int32_t>(segment.indices.size()),
                                      segment.primitiveCount);
    }
}

KResult CKFxTimeLine::Render(CKD3DWindow* window) {
    if (!m_visible || window == nullptr || window->m_device == nullptr)
        return S_OK;
    m_renderStates.Apply(window);
    if (m_vertexBuffer != nullptr && m_indexBuffer != nullptr) {
        // Back to front: the dark band and highlight, the axis lines, the curves, and last the
        // keys and the cursor, which would otherwise be covered.
        for (std::int32_t k : {kBackground, kMiscBG, kSplines, kMiscFG}) {
            const std::int32_t v = m_vertexBuffer->FindSegment(m_view[k].name);
            const std::int32_t i = m_indexBuffer->FindSegment(m_view[k].name);
            m_indexBuffer->Draw(i, m_vertexBuffer, v, -1);
        }
    }
    const CKWString time = CursorTimeText();
    DrawGUIText(m_fontCache, GUIFontHeight(kCursorFontHeight, m_uiScale), nullptr, time.c_str(),
                time.GetLength(), m_cursorX + 5.0f * m_uiScale, m_top, kWhite);
    DrawGUIText(m_fontCache, GUIFontHeight(kModeFontHeight, m_uiScale), nullptr, ModeName(), -1,
                5.0f * m_uiScale, m_top - 18.0f * m_uiScale, ModeColour());
    const std::int32_t point = ReadoutPoint();
    if (point >= 0) {
        // Beside the key, above it, kept inside the window.
        const CKWString readout = KeyReadout(point);
        const std::int32_t height = GUIFontHeight(kReadoutFontHeight, m_uiScale);
        const float width = static_cast<float>(
            GUITextWidth(m_fontCache, height, readout.c_str(), readout.GetLength()));
        // In a window 1280 wide at scale 1, a text of 200 pixels beside a key at 1150 moves from
        // 1158 back to 1080. The inner maximum keeps the upper bound from falling below 0 when the
        // text is wider than the window, as std::clamp needs its bounds in order.
        const float x = std::clamp(m_screenPoints[point].x + 8.0f * m_uiScale, 0.0f,
                                   std::max(0.0f, static_cast<float>(window->m_width) - width));
        const float y = std::max(0.0f, m_screenPoints[point].y - 24.0f * m_uiScale);
        DrawGUIText(m_fontCache, height, nullptr, readout.c_str(), readout.GetLength(), x, y,
                    kWhite);
    }
    return S_OK;
}

// Gives up what is bound to the device but keeps the buffer objects, from which OnResetDevice
// makes new device copies.
KResult CKFxTimeLine::OnLostDevice() {
    if (m_vertexBuffer != nullptr)
        m_vertexBuffer->ReleaseDeviceBuffer();
    if (m_indexBuffer != nullptr)
        m_indexBuffer->ReleaseDeviceBuffer();
    m_renderStates.ReleaseStateBlock();
    return S_OK;
}

KResult CKFxTimeLine::OnResetDevice(CKD3DWindow* window) {
    if (window == nullptr)
        return E_POINTER;
    // Buffers that never held anything have no device copy to make (-1); that is not a failure.
    if (m_vertexBuffer != nullptr && m_vertexBuffer->m_size > 0) {
        m_vertexBuffer->CreateDeviceBuffer();
        // Marked as changed before Upload because the new device buffer holds none of the data
        // yet.
        m_vertexBuffer->m_changed = true;
        m_vertexBuffer->Upload();
    }
    if (m_indexBuffer != nullptr && m_indexBuffer->m_size > 0) {
        m_indexBuffer->CreateDeviceBuffer();
        m_indexBuffer->m_changed = true;
        m_indexBuffer->Upload();
    }
    return m_renderStates.Record(window, true);
}

CKWString CKFxTimeLine::CursorTimeText() const {
    // Cut to five characters, not rounded: a text of 123.456 becomes 123.4.
    return FormatTrimmed(m_cursorTime).Mid(0, 5);
}

// Without a link to ask, the mode counts as playing, which also keeps every edit that needs edit
// mode switched off.
std::int32_t CKFxTimeLine::PlayMode() const {
    if (m_link == nullptr || m_link->playMode == nullptr)
        return kPlayModePlay;
    return m_link->playMode(m_demo);
}

const char16_t* CKFxTimeLine::ModeName() const {
    switch (PlayMode()) {
        case kPlayModePause:
            return u"PAUSE";
        case kPlayModeEdit:
            return u"EDIT";
        default:
            return u"PLAY";
    }
}

std::uint32_t CKFxTimeLine::ModeColour() const {
    return PlayMode() == kPlayModePlay ? kGreen : kYellow;
}

// Takes the first key within the radius in list order, not the nearest, so where keys overlap the
// earlier spline wins. The mode is not asked here: a key can be picked for its highlight and
// readout while the music plays, and only dragging needs edit mode.
int CKFxTimeLine::OnMouseDown(int x, int y) {
    for (std::int32_t p = 0; p < m_screenPoints.GetCount(); ++p) {
        const float dx = m_screenPoints[p].x - static_cast<float>(x);
        const float dy = m_screenPoints[p].y - static_cast<float>(y);
        if (std::sqrt(dx * dx + dy * dy) < kPickRadius * m_uiScale) {
            m_selectedPoint = p;
            break;
        }
    }
    return 0;
}

int CKFxTimeLine::OnMouseUp(int, int) {
    m_selectedPoint = -1;
    return 0;
}

// The one gate through which the editing methods reach a slice. Null means the spline's slice is
// not shown, is an effect slice or does not hold floats; callers looping over all splines skip
// those.
CKTimeLineSlice<float>* CKFxTimeLine::editedSlice(std::int32_t shownIndex) const {
    if (shownIndex < 0 || shownIndex >= m_splines.GetCount())
        return nullptr;
    CKTimeLineSliceBase* slice = shownSplineSlice(m_splines[shownIndex], m_sliceList);
    if (slice == nullptr || slice->IsEffectSlice())
        return nullptr;
    return dynamic_cast<CKTimeLineSlice<float>*>(slice);
}

int CKFxTimeLine::OnMouseMove(int x, int y) {
    if (m_selectedPoint < 0 || m_selectedPoint >= m_screenPoints.GetCount() ||
        PlayMode() != kPlayModeEdit)
        return 0;
    const sScreenPoint picked = m_screenPoints[m_selectedPoint];
    CKTimeLineSlice<float>* slice = editedSlice(static_cast<std::int32_t>(picked.splineIndex));
    if (slice == nullptr)
        return 0;
    const std::int32_t n = slice->SegmentCount();
    const std::int32_t k = static_cast<std::int32_t>(picked.keyIndex);
    // k == n is allowed: it is the last key, the end of segment n - 1, and has no segment of its
    // own.
    if (n == 0 || k < 0 || k > n)
        return 0;

    // A flat scale would put every value at infinity.
    if (m_verticalScale != 0.0f) {
        // The reverse of the placing in buildGeometry: with the zero line at 620 and a scale of
        // 10, a pointer at y = 640 means the value 2.
        const float value = (static_cast<float>(y) - m_mid) / m_verticalScale;
        // An inner key is stored twice, as the start of its own segment and the end of the one
        // before. Both copies have to change together, or the curve would jump at the key.
        if (k < n)
            slice->SegmentAt(k).k0 = value;
        if (k > 0)
            slice->SegmentAt(k - 1).k1 = value;
    }

    if (m_horizontalScale != 0.0f) {
        const float time = (static_cast<float>(x) - m_left) / m_horizontalScale;
        // A key cannot be dragged past its neighbours, which keeps the segments in time order.
        // When the time is refused, the value set above still holds.
        const bool afterPrevious = k == 0 || time >= keyTime(*slice, k - 1);
        const bool beforeNext = k == n || time <= keyTime(*slice, k + 1);
        // A key landing on a neighbour would leave a segment of no length, whose interpolation
        // divides by zero: a snap that would do so is not taken, nor is such a time.
        auto keepsLength = [&](float t) {
            return (k == 0 || t > keyTime(*slice, k - 1)) && (k == n || t < keyTime(*slice, k + 1));
        };
        if (afterPrevious && beforeNext) {
            float snapped = time;
            for (std::int32_t p = 0; p < m_screenPoints.GetCount(); ++p) {
                // Snaps to the first other key close enough in x, whichever spline it belongs to,
                // so that keys of different axes can be brought to the same time. The height does
                // not matter.
                if (p != m_selectedPoint && std::fabs(m_screenPoints[p].x - static_cast<float>(x)) <
                                                kSnapDistance * m_uiScale) {
                    snapped = (m_screenPoints[p].x - m_left) / m_horizontalScale;
                    break;
                }
            }
            // With keys at 1, 2 and 3 s, dragging the middle one to 2.95 may snap it to 3, which
            // would empty the last segment; it then stays at 2.95.
            const float applied = keepsLength(snapped) ? snapped : time;
            if (keepsLength(applied)) {
                if (k == 0) {
                    // The slice's own start time goes with its first key, as its end time does
                    // with its last one below; an inner key changes only the two segments that
                    // meet in it.
                    slice->m_startTime = applied;
                    slice->SegmentAt(0).t0 = applied;
                } else if (k == n) {
                    slice->m_endTime = applied;
                    slice->SegmentAt(n - 1).t1 = applied;
                } else {
                    slice->SegmentAt(k).t0 = applied;
                    slice->SegmentAt(k - 1).t1 = applied;
                }
            }
        }
    }
    rebuildSplinePoints();
    return 0;
}

int CKFxTimeLine::OnMouseWheel(int delta, int x, int, int keyState) {
    if ((keyState & kKeyStateControl) != 0) {
        if (m_length <= 0.0f || m_horizontalScale <= 0.0f)
            return 0;
        const float pointer = static_cast<float>(x);
        // The time under the pointer is taken with the old scale, before the zoom changes it.
        const float time = (pointer - m_left) / m_horizontalScale;
        // The cast brings back the sign of a delta that arrives as an unsigned 16-bit word: 65416
        // becomes -120, one notch back.
        const float notches = static_cast<float>(static_cast<std::int16_t>(delta)) / 120.0f;
        // A power of the step, so that a notch forward and a notch back cancel out while neither
        // limit is reached. At the lower limit of 1 the whole length just fills the band.
        m_zoom = std::clamp(m_zoom * std::pow(kZoomStep, notches), 1.0f, kMaxZoom);
        m_horizontalScale = m_bandWidth / m_length * m_zoom;
        // Keeps the time under the pointer in place: with a band of 1000 for 100 s, pointer 300 is
        // 30 s, and going to zoom 2 gives m_left = 300 - 30 * 20 = -300.
        m_left = pointer - time * m_horizontalScale;
        clampLeft();
        return 0;
    }
    // With Shift the horizontal scale would change, but every update derives it again.
    if ((keyState & kKeyStateShift) == 0)
        m_verticalScale += static_cast<float>(delta) / 120.0f;
    return 0;
}

void CKFxTimeLine::clampLeft() {
    // The time axis must cover the whole band. With a band of 1000 and a span of 2000, m_left may
    // lie between -1000 and 0; at zoom 1 the span equals the band and only 0 is left.
    const float span = m_length * m_horizontalScale;
    m_left = std::min(0.0f, std::max(m_left, m_bandWidth - span));
}

void CKFxTimeLine::SetPointer(int x, int y) {
    m_pointerX = static_cast<float>(x);
    m_pointerY = static_cast<float>(y);
}

// A picked key keeps the readout even when the pointer has moved off it. Otherwise the nearest key
// within the radius is taken, comparing squared distances to save the root, and -1 says there is
// none.
std::int32_t CKFxTimeLine::ReadoutPoint() const {
    if (m_selectedPoint >= 0 && m_selectedPoint < m_screenPoints.GetCount())
        return m_selectedPoint;
    std::int32_t nearest = -1;
    const float radius = kReadoutRadius * m_uiScale;
    float best = radius * radius;
    for (std::int32_t p = 0; p < m_screenPoints.GetCount(); ++p) {
        const float dx = m_screenPoints[p].x - m_pointerX;
        const float dy = m_screenPoints[p].y - m_pointerY;
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = p;
        }
    }
    return nearest;
}

CKWString CKFxTimeLine::KeyReadout(std::int32_t point) const {
    if (point < 0 || point >= m_screenPoints.GetCount())
        return CKWString();
    const sScreenPoint& screen = m_screenPoints[point];
    const sTimeLineSpline& spline = m_splines[static_cast<std::int32_t>(screen.splineIndex)];
    const sKeyPoint& key = spline.keyPoints[static_cast<std::int32_t>(screen.keyIndex)];
    const CKTimeLineSliceBase* slice = shownSplineSlice(spline, m_sliceList);
    // The question mark stays when the slice is gone or its kind is not in the table.
    const char16_t* axis = u"?";
    for (const sCameraSplineKind& kind : kCameraSplineKinds) {
        if (slice != nullptr && slice->m_kindFlags == kind.kindFlags)
            axis = kind.consoleName;
    }
    // Zero leaves the beat out of the text. At 120 beats a minute a key at 3.5 s reads as beat
    // 7.00, so counting starts from 0 at the start of the music.
    const std::int32_t bpm =
        m_link != nullptr && m_link->beatsPerMinute != nullptr ? m_link->beatsPerMinute(m_demo) : 0;
    CKWString text;
    if (bpm > 0) {
        text.Format(u"%s  %.2f s  beat %.2f  %.3f", axis, static_cast<double>(key.time),
                    static_cast<double>(key.time) * bpm / 60.0, static_cast<double>(key.value));
    } else {
        text.Format(u"%s  %.2f s  %.3f", axis, static_cast<double>(key.time),
                    static_cast<double>(key.value));
    }
    return text;
}

// Seeking, saving and loading work in every mode; Home, Insert and Delete change keys and are
// ignored outside edit mode. Home differs from the recording in Update only in zeroing the targets
// first.
int CKFxTimeLine::OnKeyUp(int virtualKey) {
    const bool editing = PlayMode() == kPlayModeEdit;
    switch (virtualKey) {
        case kKeyPageUp:
            seekTo(previousKeyTime());
            break;
        case kKeyPageDown:
            seekTo(nextKeyTime());
            break;
        case kKeyHome:
            if (editing)
                recordKeys(true);
            break;
        case kKeyInsert:
            if (editing)
                insertKeys();
            break;
        case kKeyDelete:
            if (editing)
                deleteKeys();
            break;
        case kKeyF6:
            saveKeyPointsAnswered();
            break;
        case kKeyF9:
            loadKeyPointsAnswered();
            break;
        default:
            break;
    }
    return 0;
}

float CKFxTimeLine::previousKeyTime() const {
    // The answer when no key lies before the cursor, so that Page Up ends at the start of the
    // music. With keys at 2 and 5 s and the cursor on 5, it goes to 2 and then to 0.
    float best = 0.0f;
    for (std::int32_t s = 0; s < m_splines.GetCount(); ++s) {
        const CKTimeLineSlice<float>* slice = editedSlice(s);
        if (slice == nullptr)
            continue;
        for (std::int32_t i = 0; i < slice->SegmentCount(); ++i) {
            const float t0 = slice->SegmentAt(i).t0;
            if (t0 < m_cursorTime && t0 > 0.0f && t0 > best)
                best = t0;
        }
    }
    return best;
}

float CKFxTimeLine::nextKeyTime() const {
    const float after = m_cursorTime + kPastCursor;
    float best = kNoNextKey;
    bool found = false;
    for (std::int32_t s = 0; s < m_splines.GetCount(); ++s) {
        const CKTimeLineSlice<float>* slice = editedSlice(s);
        if (slice == nullptr)
            continue;
        // Runs to the count itself, so that the end of the last segment is reached too; the second
        // test keeps keyTime away from an empty slice.
        for (std::int32_t i = 0; i <= slice->SegmentCount() && slice->SegmentCount() > 0; ++i) {
            const float t = keyTime(*slice, i);
            if (t > after && (!found || t < best)) {
                best = t;
                found = true;
            }
        }
    }
    return best;
}

void CKFxTimeLine::seekTo(float seconds) {
    // Set at once rather than at the next Update, so that a second key press before then goes on
    // from the new place.
    m_cursorTime = seconds;
    if (m_link != nullptr && m_link->seekMusic != nullptr)
        m_link->seekMusic(m_demo, seconds);
}

bool CKFxTimeLine::isAtCursor(float keyTime) const {
    return std::fabs(keyTime - m_cursorTime) < kAtCursor;
}

bool CKFxTimeLine::hasKeyAtCursor(const CKTimeLineSlice<float>& slice) const {
    // The same n + 1 keys as in nextKeyTime, the slice's end included, so no key is inserted on
    // top of that one either.
    for (std::int32_t i = 0; i <= slice.SegmentCount() && slice.SegmentCount() > 0; ++i) {
        if (isAtCursor(keyTime(slice, i)))
            return true;
    }
    return false;
}

void CKFxTimeLine::insertKeys() {
    for (std::int32_t s = 0; s < m_splines.GetCount(); ++s) {
        CKTimeLineSlice<float>* slice = editedSlice(s);
        // On a key's own time there is a key already. The music stops on a sample, a little off
        // the key Page Up or Down went to, so a key inserted there would sit a hair after it,
        // on top of it in the band, and take over from it unseen.
        if (slice == nullptr || hasKeyAtCursor(*slice))
            continue;
        // The segment search resumes where the last application left it and finds nothing
        // right after a jump back; from the start it always finds the segment at the cursor.
        slice->m_searchPosition = 0;
        // The value is read from the slice before the key exists, so the new key starts out on the
        // present curve.
        slice->insertKey(m_cursorTime, slice->valueAt(m_cursorTime));
    }
    rebuildSplinePoints();
}

void CKFxTimeLine::deleteKeys() {
    for (std::int32_t s = 0; s < m_splines.GetCount(); ++s) {
        CKTimeLineSlice<float>* slice = editedSlice(s);
        // A slice with one segment is left alone: taking that away would leave it without keys.
        if (slice == nullptr || slice->SegmentCount() < 2)
            continue;
        // The first key of a slice is its start and stays.
        for (std::int32_t j = 1; j < slice->SegmentCount(); ++j) {
            if (isAtCursor(slice->SegmentAt(j).t0)) {
                // The segment before takes over the end of the one removed, so no gap opens: with
                // 0 to 2, 2 to 5 and 5 to 9, deleting the key at 5 leaves 0 to 2 and 2 to 9. Both
                // its time and its value have to be copied before the removal.
                slice->SegmentAt(j - 1).t1 = slice->SegmentAt(j).t1;
                slice->SegmentAt(j - 1).k1 = slice->SegmentAt(j).k1;
                slice->m_segments.RemoveAt(j);
                // One key for each slice and press; going on would also walk a list whose indices
                // have just shifted.
                break;
            }
        }
    }
    rebuildSplinePoints();
}

// The opposite direction to recordKeys: values go from the keys to the camera. Disabled splines
// are passed over, so their axes stay where they are, and so do axes with no key starting at the
// cursor.
void CKFxTimeLine::moveTargetsToKeys() {
    for (std::int32_t s = 0; s < m_splines.GetCount(); ++s) {
        CKTimeLineSlice<float>* slice = editedSlice(s);
        if (slice == nullptr || slice->m_target == nullptr || !m_splines[s].enabled)
            continue;
        for (std::int32_t j = 0; j < slice->SegmentCount(); ++j) {
            if (isAtCursor(slice->SegmentAt(j).t0)) {
                *slice->m_target = slice->SegmentAt(j).k0;
                break;
            }
        }
    }
}

// Unlike Update, does not ask whether the time has changed: each call puts the targets back on the
// keys. Outside edit mode, or with the band hidden, the targets are left alone.
void CKFxTimeLine::holdTargetsOnKeys() {
    if (m_visible && PlayMode() == kPlayModeEdit)
        moveTargetsToKeys();
}

void CKFxTimeLine::recordKeys(bool zero) {
    for (std::int32_t s = 0; s < m_splines.GetCount(); ++s) {
        const CKTimeLineSlice<float>* slice = editedSlice(s);
        if (slice == nullptr)
            continue;
        if (slice->SegmentCount() == 0)
            return;
        std::int32_t j = 0;
        // Looks for the segment that starts at the cursor. Its index, not its time, then picks the
        // key in the other members of the set, so members with too few segments are skipped below.
        while (j < slice->SegmentCount() && !isAtCursor(slice->SegmentAt(j).t0))
            ++j;
        if (j == slice->SegmentCount())
            continue;
        // Every enabled spline of the set keys the same place: a camera key is one moment of
        // all six axes.
        for (std::int32_t o = 0; o < m_splines.GetCount(); ++o) {
            CKTimeLineSlice<float>* member = editedSlice(o);
            if (!m_splines[o].enabled || member == nullptr ||
                member->m_splineSet != slice->m_splineSet || member->m_target == nullptr ||
                member->SegmentCount() <= j)
                continue;
            if (zero)
                *member->m_target = 0.0f;
            // When zero is asked for, the target has just been set to 0, so the camera itself goes
            // there along with the key. As in OnMouseMove, an inner key's second copy at the end
            // of the segment before has to follow.
            member->SegmentAt(j).k0 = *member->m_target;
            if (j > 0)
                member->SegmentAt(j - 1).k1 = *member->m_target;
        }
        rebuildSplinePoints();
    }
}

// This method and those after it pass their work to free functions of the same names; the leading
// :: is needed, since the plain name would find the member. Clearing is not given the slice list,
// so it empties only what is shown.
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
    const KResult result = ::saveCameraSplines(m_sliceList, fileName);
    // Only a save that worked moves the point of comparison, so after a failed one the edits still
    // count as unsaved.
    if (Succeeded(result))
        rememberSavedCameraSplines();
    return result;
}

KResult CKFxTimeLine::loadCameraSplines(const CKWString& fileName, CKCamera* camera,
                                        CKWString* reason) {
    if (m_sliceList == nullptr)
        return E_FAIL;
    const KResult result =
        loadCameraSplineFile(m_sliceList, fileName, CameraTargets(camera), reason);
    if (Succeeded(result)) {
        // What was just loaded counts as saved. The shown key points are rebuilt because the
        // slices behind them may have been replaced.
        rememberSavedCameraSplines();
        rebuildSplinePoints();
    }
    return result;
}

void CKFxTimeLine::rememberSavedCameraSplines() {
    // Kept as encoded bytes, not as a flag set by each edit, so no editing method has to report
    // its changes. Needs a slice list; both callers check for one first.
    m_savedCameraSplines = encodeCameraSplines(m_sliceList);
}

bool CKFxTimeLine::cameraSplinesChanged() const {
    if (m_sliceList == nullptr)
        return false;
    if (m_savedCameraSplines.empty()) {
        // Never saved or loaded: only splines that exist at all are worth keeping.
        for (std::int32_t i = 0; i < m_sliceList->SliceCount(); ++i) {
            if (m_sliceList->SliceAt(i)->IsCameraSpline())
                return true;
        }
        return false;
    }
    // Compares contents: a key moved and put back exactly is no change. Each call encodes all the
    // camera splines anew.
    return encodeCameraSplines(m_sliceList) != m_savedCameraSplines;
}

CKWString CKFxTimeLine::AutosavePath() {
    return CKWString::FromUtf8(WritableFolder()) + kAutosaveFileName;
}

// An empty text means there is nothing to tell: no autosave exists, or the camera file is at least
// as new. A camera file that cannot be read for its time does not hold the notice back.
CKWString CKFxTimeLine::AutosaveNotice(const std::string& autosavePath,
                                       const std::string& cameraPath) {
    std::error_code error;
    const auto kept = std::filesystem::last_write_time(autosavePath, error);
    if (error)
        return CKWString();
    const auto camera = std::filesystem::last_write_time(cameraPath, error);
    if (!error && kept <= camera)
        return CKWString();
    // The console splits its words at spaces, except inside quotes.
    const CKWString typed = CKWString::FromUtf8(
        autosavePath.find(' ') == std::string::npos ? autosavePath : "'" + autosavePath + "'");
    return u"-- An earlier run kept camera edits it did not save in " +
           CKWString::FromUtf8(autosavePath) + u", newer than " + CKWString::FromUtf8(cameraPath) +
           u"; the console line timeline load " + typed + u" brings them back.";
}

// S_FALSE says there was nothing to keep, which is not a failure; S_OK and E_FAIL tell how the
// writing went.
KResult CKFxTimeLine::saveUnsavedCameraSplines(const CKWString& fileName) {
    if (!cameraSplinesChanged())
        return S_FALSE;
    const CKWString path = CKWString::FromUtf8(ResolveMediaPath(fileName));
    std::error_code absent;
    // Has to be asked before saving, as afterwards the file is there in either case.
    const bool replacing = std::filesystem::exists(path.ToUtf8(), absent);
    // The free function, not the member: this copy must not count as a save, so
    // cameraSplinesChanged goes on comparing with what the author last saved or loaded.
    if (Failed(::saveCameraSplines(m_sliceList, fileName))) {
        const CKWString message = u"Couldn't keep the unsaved camera splines in file: " + path;
        KVT_LOG_ERROR(u"CKFxTimeLine::saveUnsavedCameraSplines", message);
        writeStandardError(message);
        return E_FAIL;
    }
    // The earlier run's edits are gone now: that is said, not left to be found out.
    const CKWString message =
        u"The camera splines had changes that were not saved; they were written to " + path +
        (replacing ? u", in place of those an earlier run had kept there" : u"");
    if (CKLogFile* log = CKLogFile::GetProcessLog())
        log->Write(message.c_str());
    writeStandardError(message);
    return S_OK;
}

KResult CKFxTimeLine::saveKeyPoints() {
    return ::saveKeyPoints(&m_splines, m_sliceList, CKWString(kKeyPointFileName));
}

KResult CKFxTimeLine::loadKeyPoints() {
    if (m_sliceList == nullptr)
        return E_FAIL;
    return ::loadKeyPoints(&m_splines, m_sliceList, CKWString(kKeyPointFileName));
}

// F6 comes through here. The answer carries the result together with a line for the author, which
// is said whether or not the saving worked.
KResult CKFxTimeLine::saveKeyPointsAnswered() {
    const sKeyPointAnswer answer =
        ::saveKeyPointsAnswered(&m_splines, m_sliceList, CKWString(kKeyPointFileName));
    say(answer.line);
    return answer.result;
}

KResult CKFxTimeLine::loadKeyPointsAnswered() {
    if (m_sliceList == nullptr)
        return E_FAIL;
    const sKeyPointAnswer answer =
        ::loadKeyPointsAnswered(&m_splines, m_sliceList, CKWString(kKeyPointFileName));
    say(answer.line);
    return answer.result;
}

// The log gets the line even when no link is there to show it.
void CKFxTimeLine::say(const CKWString& line) const {
    if (m_link != nullptr && m_link->say != nullptr)
        m_link->say(m_demo, line);
    KVT_LOG_NOTICE(u"CKFxTimeLine", line.c_str());
}

sCameraTargets CKFxTimeLine::CameraTargets(CKCamera* camera) {
    if (camera == nullptr)
        return {};
    // Pointers into the camera itself, good only as long as it lives: position first, then
    // rotation, in the order the structure's fields expect.
    return {&camera->m_position.x, &camera->m_position.y, &camera->m_position.z,
            &camera->m_rotation.x, &camera->m_rotation.y, &camera->m_rotation.z};
}

/*
 * Draws a text console over the scene and turns typed characters into commands. Init builds a dark
 * panel with a light input strip; Render draws it, then the input line with its caret, then the
 * output stacked upwards from the strip. OnChar edits the input line, and OnKeyUp echoes it and
 * hands it to the demo through the link. Device-bound parts are dropped in OnLostDevice and made
 * again in OnResetDevice, while the text survives both.
 */
#include "Console/CKConsole.h"

#include "Console/CommandText.h"
#include "Console/GUIText.h"
#include "Console/sDemoLink.h"
#include "Engine/CKD3DWindow.h"
#include "Generic/CKLogFile.h"
#include "Platform/Text/Sprite.h"
#include "Platform/Text/TextTypes.h"

#include <new>

namespace {

// Colours carry alpha in the top byte: 0xB4 is 180 of 255, so the panel and the strip are about 71
// percent opaque.
constexpr std::uint32_t kPanelColour = 0xB4000000u;
constexpr std::uint32_t kInputStripColour = 0xB4FFFFFFu;
constexpr std::uint32_t kTextColour = 0xFFFFFFFFu;
// The input strip is light, so what is typed into it is dark.
constexpr std::uint32_t kInputTextColour = 0xFF000000u;
// PlaceOutputLines writes this 15, and the strip height of 20, as literals; a change to either
// constant must be made there too.
constexpr float kOutputRowHeight = 15.0f;
constexpr const char16_t* kCaret = u"|";
constexpr float kInputStripHeight = 20.0f;
constexpr std::int32_t kInputFontHeight = 18;
constexpr std::int32_t kOutputFontHeight = 15;
// Two quads of two triangles each: vertices 0 to 3 are the panel, 4 to 7 the strip. The second six
// indices are the first six plus 4, so the winding is the same throughout.
constexpr std::uint16_t kPanelIndices[12] = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};

} // namespace

CKConsole::CKConsole() {
    m_visible = false;
}

CKConsole::~CKConsole() {
    delete m_vertexBuffer;
    m_vertexBuffer = nullptr;
    delete m_indexBuffer;
    m_indexBuffer = nullptr;
    m_renderStates.ReleaseStateBlock();
    m_outputLines.RemoveAll();
    m_inputLine.Release();
    m_sprite.reset();
}

// Even vertices lie on the left edge, odd ones at w. With w 1024 and bottom 400 the panel covers y
// 0 to 380 and the strip 380 to 400. The corners at 380 appear twice because the two quads differ
// in colour.
void CKConsole::PanelVertices(float w, float bottom, sPreTransformedColoredVertex (&out)[8]) {
    const float strip = bottom - kInputStripHeight;
    const float ys[8] = {0.0f, 0.0f, strip, strip, strip, strip, bottom, bottom};
    for (int i = 0; i < 8; ++i)
        out[i] = sPreTransformedColoredVertex{(i & 1) ? w : 0.0f, ys[i], 0.0f, 0.0f,
                                              i < 4 ? kPanelColour : kInputStripColour};
}

KResult CKConsole::recordRenderStates(CKD3DWindow* window) {
    return RecordPanelStates(m_renderStates, window);
}

// The old sprite is released first, so a failure leaves none; Render copes with that by passing a
// null sprite to the text calls.
KResult CKConsole::createSprite(CKD3DWindow* window) {
    m_sprite.reset();
    if (window->m_device == nullptr)
        return E_POINTER;
    return Platform::Sprite::Create(*window->m_device, m_sprite);
}

KResult CKConsole::Init(CKD3DWindow* window) {
    if (window == nullptr)
        return E_POINTER;
    if (window->m_device != nullptr)
        recordRenderStates(window);
    // Buffers from an earlier Init are kept and only refilled below, so their segments are not
    // added twice.
    if (m_vertexBuffer == nullptr) {
        m_vertexBuffer =
            new (std::nothrow) CKVertexBuffer<sPreTransformedColoredVertex>(window->m_device);
        if (m_vertexBuffer == nullptr)
            return E_OUTOFMEMORY;
        m_vertexBuffer->AddSegment("Background", Platform::PrimitiveType::TriangleList);
    }
    if (m_indexBuffer == nullptr) {
        m_indexBuffer = new (std::nothrow) CKIndexBuffer<std::uint16_t>(window->m_device, false, 0);
        if (m_indexBuffer == nullptr)
            return E_OUTOFMEMORY;
        m_indexBuffer->AddSegment("Background", Platform::PrimitiveType::TriangleList);
    }
    const float w = static_cast<float>(window->m_width);
    m_width += w;
    m_height += 400.0f;
    sPreTransformedColoredVertex panel[8];
    PanelVertices(w, PanelBottom(), panel);
    m_vertexBuffer->SetSegmentData("Background", panel, 8, 8);
    m_indexBuffer->SetSegmentData("Background", kPanelIndices, 12, 4);
    return createSprite(window);
}

KResult CKConsole::Update(CKD3DWindow*, float, const float*, const int*, float, float, float) {
    return S_OK;
}

KResult CKConsole::Render(CKD3DWindow* window) {
    // Tested before the font cache and the device, so a hidden console reports S_FALSE even when
    // those are missing.
    if (!m_visible)
        return S_FALSE;
    if (m_fontCache == nullptr)
        return E_NOINTERFACE;
    if (window == nullptr || window->m_device == nullptr)
        return E_POINTER;
    m_renderStates.Apply(window);
    if (m_vertexBuffer != nullptr && m_indexBuffer != nullptr)
        m_indexBuffer->Draw(0, m_vertexBuffer, 0, -1);

    // The panel is already drawn at this point, so the text lands on top of it. If Begin fails,
    // the pointer is cleared: the text is then drawn without a batch, and End is not called for a
    // batch that never began.
    Platform::Sprite* sprite = m_sprite.get();
    if (sprite != nullptr &&
        Failed(sprite->Begin(Platform::SpriteFlag::AlphaBlend | Platform::SpriteFlag::SortTexture)))
        sprite = nullptr;
    const float x = m_inset + 5.0f;
    // The bottom is cut to a whole pixel, as in PlaceOutputLines, so input and output text share
    // one grid: 400.7 gives a strip at 380.
    const float strip =
        static_cast<float>(static_cast<std::int32_t>(PanelBottom())) - kInputStripHeight;
    DrawGUIText(m_fontCache, kInputFontHeight, sprite, m_inputLine.c_str(), m_inputLine.GetLength(),
                x, strip, kInputTextColour);
    // Where the next character goes.
    const float typed = static_cast<float>(
        GUITextWidth(m_fontCache, kInputFontHeight, m_inputLine.c_str(), m_inputLine.GetLength()));
    DrawGUIText(m_fontCache, kInputFontHeight, sprite, kCaret, -1, x + typed, strip,
                kInputTextColour);
    drawOutputLines(sprite, x);
    if (sprite != nullptr)
        sprite->End();
    return S_OK;
}

void CKConsole::drawOutputLines(Platform::Sprite* sprite, float x) {
    // A row of output is 15 pixels, and the font's lines are a little taller: each row of a
    // reply is drawn on its own row, its descenders at the row's foot, so that neither the next
    // row nor the input strip covers them.
    const std::int32_t lineHeight = GUILineHeight(m_fontCache, kOutputFontHeight);
    // A font line of 17 pixels lifts each row by 2; one of 15 or less is not moved.
    const float lift = lineHeight > kOutputRowHeight ? lineHeight - kOutputRowHeight : 0.0f;
    CKArray<sLinePlacement> placed;
    PlaceOutputLines(PanelBottom(), &placed);
    for (const sLinePlacement& line : placed) {
        const CKWString& text = m_outputLines[line.line];
        float y = line.y - lift;
        std::int32_t start = 0;
        // Runs one step past the last character so that the final row, which has no newline after
        // it, is drawn too. For "ab\ncd" the newline at 2 draws two characters from 0, and the end
        // at 5 draws two from 3.
        for (std::int32_t i = 0; i <= text.GetLength(); ++i) {
            if (i < text.GetLength() && text[i] != u'\n')
                continue;
            DrawGUIText(m_fontCache, kOutputFontHeight, sprite, text.c_str() + start, i - start, x,
                        y, kTextColour);
            y += kOutputRowHeight;
            start = i + 1;
        }
    }
}

// Lets go of what belongs to the device but keeps the buffer objects, from which OnResetDevice
// fills new device buffers.
KResult CKConsole::OnLostDevice() {
    if (m_vertexBuffer != nullptr)
        m_vertexBuffer->ReleaseDeviceBuffer();
    if (m_indexBuffer != nullptr)
        m_indexBuffer->ReleaseDeviceBuffer();
    m_renderStates.ReleaseStateBlock();
    m_sprite.reset();
    return S_OK;
}

KResult CKConsole::OnResetDevice(CKD3DWindow* window) {
    if (window == nullptr)
        return E_POINTER;
    KResult result = S_OK;
    if (m_vertexBuffer != nullptr && m_vertexBuffer->m_size > 0) {
        result = m_vertexBuffer->CreateDeviceBuffer();
        // The new device buffer holds nothing yet, so the data is marked as changed before Upload
        // even though it is the same as before.
        m_vertexBuffer->m_changed = true;
        m_vertexBuffer->Upload();
    }
    if (m_indexBuffer != nullptr && m_indexBuffer->m_size > 0) {
        // The index buffer is attempted even when the vertex buffer failed; a failure of either is
        // returned as E_OUTOFMEMORY, before the states and the sprite are rebuilt.
        const KResult indices = m_indexBuffer->CreateDeviceBuffer();
        if (Succeeded(result))
            result = indices;
        m_indexBuffer->m_changed = true;
        m_indexBuffer->Upload();
    }
    if (Failed(result))
        return E_OUTOFMEMORY;
    m_renderStates.Record(window, true);
    return createSprite(window);
}

// Backspace removes one UTF-16 unit and does nothing on an empty line. Zero, negative values and
// codes above 0xFFFF are ignored, since a single char16_t cannot hold the larger ones.
int CKConsole::OnChar(int character) {
    if (character == kBackspace) {
        const std::int32_t length = m_inputLine.GetLength();
        if (length > 0)
            m_inputLine = m_inputLine.Mid(0, length - 1);
    } else if (character == kCarriageReturn) {
        // Enter acts on key release.
    } else if (character > 0 && character <= 0xFFFF) {
        m_inputLine += static_cast<char16_t>(character);
    }
    return 0;
}

int CKConsole::OnKeyUp(int virtualKey) {
    if (virtualKey != kEnterKey)
        return 0;
    // The line is taken out first: a command may print, or type into the console itself.
    const CKWString line = m_inputLine;
    m_inputLine.Empty();
    // The answers ("93", "30.030409") read only beside what was asked.
    if (!line.IsEmpty())
        PrintLine(kEchoPrefix + line);
    // What a typed line fails at is answered here, under it; the first-error box stays for
    // failures nobody asked for.
    const CKFirstErrorHold hold;
    // An empty line is not echoed but still reaches the command handler. Without a link or a
    // handler the line is echoed and then dropped. The hold above lasts until this function
    // returns, so it covers the whole command.
    if (m_demoLink != nullptr && m_demoLink->runCommand != nullptr)
        m_demoLink->runCommand(m_demo, line);
    return 0;
}

// A full console refuses new text instead of dropping its oldest line. The limit counts entries,
// not rows, so a reply with several newlines uses one place. OnKeyUp ignores the result, so
// commands still run when nothing more can be printed.
KResult CKConsole::PrintLine(const CKWString& text) {
    if (m_outputLines.GetCount() >= m_lineLimit)
        return E_FAIL;
    CKWString* slot = m_outputLines.Append();
    if (slot == nullptr)
        return E_OUTOFMEMORY;
    *slot = text;
    return S_OK;
}

// Walks from the newest entry to the oldest, so the result is ordered from the bottom up. With a
// panel bottom of 400, a newest entry of one row starts at 365 and a two-row entry before it at
// 335.
std::int32_t CKConsole::PlaceOutputLines(float panelBottom, CKArray<sLinePlacement>* out) const {
    out->RemoveAll();
    // Lines are drawn on whole pixels above the input strip, 15 pixels per row of text.
    float y = static_cast<float>(static_cast<std::int32_t>(panelBottom)) - 20.0f;
    CKArray<CKWString> rows;
    for (std::int32_t i = m_outputLines.GetCount() - 1; i >= 0; --i) {
        y -= 15.0f * static_cast<float>(SplitWords(m_outputLines[i], &rows, u'\n', u'*'));
        if (sLinePlacement* placement = out->Append())
            *placement = sLinePlacement{i, y};
        // Tested after the entry is placed, so one that is cut by the top edge is still drawn.
        // With a bottom of 400 and one-row entries, the 25th starts at 5 and the 26th, at -10, is
        // the last.
        if (y < 1.0f)
            break;
    }
    return out->GetCount();
}

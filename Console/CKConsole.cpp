#include "Console/CKConsole.h"

#include "Console/CommandText.h"
#include "Console/sDemoLink.h"
#include "Engine/CKD3DWindow.h"

CKConsole::CKConsole() {
    m_visible = false;
}

CKConsole::~CKConsole() {
    delete m_vertexBuffer;
    m_vertexBuffer = nullptr;
    delete m_indexBuffer;
    m_indexBuffer = nullptr;
    m_outputLines.RemoveAll();
    m_inputLine.Release();
}

// The panel spans the back buffer's width and 400 pixels from the top. Its buffers, render states
// and text sprite belong to the console's drawing, which is not built yet, so set-up and the
// device steps have nothing to create.
KResult CKConsole::Init(CKD3DWindow* window) {
    if (window == nullptr)
        return E_POINTER;
    m_width += static_cast<float>(window->m_width);
    m_height += 400.0f;
    return S_OK;
}

KResult CKConsole::Update(CKD3DWindow*, float, const float*, const int*, float, float, float) {
    return S_OK;
}

KResult CKConsole::Render(CKD3DWindow*) {
    if (!m_visible)
        return S_FALSE;
    if (m_fontCache == nullptr)
        return E_NOINTERFACE;
    return S_OK;
}

KResult CKConsole::OnLostDevice() {
    return S_OK;
}

KResult CKConsole::OnResetDevice(CKD3DWindow*) {
    return S_OK;
}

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
    if (m_demoLink != nullptr && m_demoLink->runCommand != nullptr)
        m_demoLink->runCommand(m_demo, line);
    return 0;
}

KResult CKConsole::PrintLine(const CKWString& text) {
    if (m_outputLines.GetCount() >= m_lineLimit)
        return E_FAIL;
    CKWString* slot = m_outputLines.Append();
    if (slot == nullptr)
        return E_OUTOFMEMORY;
    *slot = text;
    return S_OK;
}

std::int32_t CKConsole::PlaceOutputLines(float panelBottom, CKArray<sLinePlacement>* out) const {
    out->RemoveAll();
    // Lines are drawn on whole pixels above the input strip, 15 pixels per row of text.
    float y = static_cast<float>(static_cast<std::int32_t>(panelBottom)) - 20.0f;
    CKArray<CKWString> rows;
    for (std::int32_t i = m_outputLines.GetCount() - 1; i >= 0; --i) {
        y -= 15.0f * static_cast<float>(SplitWords(m_outputLines[i], &rows, u'\n', u'*'));
        if (sLinePlacement* placement = out->Append())
            *placement = sLinePlacement{i, y};
        if (y < 1.0f)
            break;
    }
    return out->GetCount();
}

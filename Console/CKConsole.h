#pragma once
// The text console drawn over the top of the screen: the user types a line, Enter hands it to
// the demo's command entry, and the replies of commands are appended to its output lines.
#include "Console/CKGUIObject.h"
#include "Engine/CKIndexBuffer.h"
#include "Engine/CKRenderStateBlock.h"
#include "Engine/CKVertexBuffer.h"
#include "Engine/VertexTypes.h"
#include "Generic/CKArray.h"
#include "Generic/CKWString.h"

#include <cstdint>
#include <memory>

class CKFontSet;
struct sDemoLink;
namespace Platform {
class Sprite;
}

class CKConsole : public CKGUIObject {
public:
    static constexpr std::int32_t kLineLimit = 1024;
    static constexpr int kEnterKey = 13;
    static constexpr int kBackspace = 8;
    static constexpr int kCarriageReturn = 13;
    // Before the answers to a typed line, the line itself.
    static constexpr const char16_t* kEchoPrefix = u"> ";

    CKConsole();
    ~CKConsole() override;

    // Render states, the panel (the back buffer's width, 400 pixels high) with its input strip,
    // and the text sprite; returns the sprite's creation result.
    KResult Init(CKD3DWindow* window) override;
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override;
    // Draws the panel, the input line and as many output lines as fit, newest at the bottom.
    // 1 without drawing while hidden; E_NOINTERFACE without a font cache.
    KResult Render(CKD3DWindow* window) override;
    KResult OnLostDevice() override;
    KResult OnResetDevice(CKD3DWindow* window) override;

    // Backspace removes the last character, carriage return is ignored, anything else is typed.
    int OnChar(int character) override;
    // Enter prints the input line (after kEchoPrefix), hands it to the demo and empties it.
    int OnKeyUp(int virtualKey) override;

    // Appends a copy of the text to the output lines; E_FAIL (the line dropped) once 1024 lines
    // are stored.
    KResult PrintLine(const CKWString& text);

    // Where the output lines are drawn: the line index and its top, from the newest line up,
    // for a panel whose lower edge (height minus inset) is `panelBottom` pixels.
    struct sLinePlacement {
        std::int32_t line;
        float y;
    };
    std::int32_t PlaceOutputLines(float panelBottom, CKArray<sLinePlacement>* out) const;

    // The panel's eight vertices for a back buffer of width w with its lower edge at bottom:
    // translucent black above a 20-pixel translucent white strip for the input line.
    static void PanelVertices(float w, float bottom, sPreTransformedColoredVertex (&out)[8]);
    // The panel's lower edge: height minus inset.
    float PanelBottom() const { return m_height - m_inset; }

    // Forgets the printed lines, for a console whose lines are handed out elsewhere as they come.
    void ClearOutputLines() { m_outputLines.RemoveAll(); }
    void SetDemoLink(const sDemoLink* link) { m_demoLink = link; }
    void SetFontCache(CKFontSet* fonts) { m_fontCache = fonts; }
    const CKWString& InputLine() const { return m_inputLine; }
    const CKArray<CKWString>& OutputLines() const { return m_outputLines; }

    CKVertexBuffer<sPreTransformedColoredVertex>* m_vertexBuffer = nullptr;
    CKIndexBuffer<std::uint16_t>* m_indexBuffer = nullptr;
    CKRenderStateBlock m_renderStates;
    // Not owned; set by the demo when its tools are on.
    CKFontSet* m_fontCache = nullptr;
    CKWString m_inputLine;
    CKArray<CKWString> m_outputLines;
    std::int32_t m_lineLimit = kLineLimit;
    std::unique_ptr<Platform::Sprite> m_sprite;

private:
    KResult recordRenderStates(CKD3DWindow* window);
    KResult createSprite(CKD3DWindow* window);
    void drawOutputLines(Platform::Sprite* sprite, float x);

    const sDemoLink* m_demoLink = nullptr;
};

#pragma once
// The base of the on-screen tools (the console and the timeline view): a CKFx that can be shown
// or hidden and that the demo hands its mouse and keyboard input to while it is visible.
#include "Engine/CKFx.h"
#include "Generic/CKArray.h"
#include "Generic/ResultCodes.h"

class CKRenderStateBlock;

#include <cstdint>

class CKGUIObject : public CKFx {
public:
    CKGUIObject() = default;
    ~CKGUIObject() override;

    // Client pixels. Each returns non-zero when it claimed the input; the defaults claim nothing.
    virtual int OnMouseDown(int x, int y);
    virtual int OnMouseUp(int x, int y);
    // Called only while the left button is held.
    virtual int OnMouseMove(int x, int y);
    // delta is 120 per notch; keyState holds the platform's modifier flags (4: Shift).
    virtual int OnMouseWheel(int delta, int x, int y, int keyState);
    virtual int OnChar(int character);
    virtual int OnKeyDown(int virtualKey);
    virtual int OnKeyUp(int virtualKey);

    // The tools' panel states: flat vertex colour blended by its alpha over whatever the frame
    // holds, without depth or lighting; recorded into the block (replacing an older recording).
    static KResult RecordPanelStates(CKRenderStateBlock& states, CKD3DWindow* window);

    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    void ToggleVisible() { m_visible = !m_visible; }

    std::int32_t m_reserved0 = 0;
    // Margin in pixels: moves the console's text right and its panel's lower edge up.
    float m_inset = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
    bool m_visible = true;
    CKArray<std::int32_t> m_reservedArray;
    std::int32_t m_reserved1 = 0;
};

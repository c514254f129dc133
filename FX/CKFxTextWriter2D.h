#pragma once
// Lines of screen text, each shown during its own span of music time and fading out linearly
// over it: fully opaque at the start, transparent at the end. Texts are right-aligned in a
// rectangle from their top to the bottom of the screen, 110 / 768 of the screen height high.
#include "Engine/CK3DObject.h"
#include "Generic/CKArray.h"
#include "Generic/CKWString.h"
#include "Timeline/sSliceList.h"

#include <cstdint>
#include <memory>

class CKFontSet;

namespace Platform {
class Sprite;
}

struct sTextEntry2D {
    CKWString text;
    // Left edge and top edge as fractions of the back-buffer width and height.
    float left;
    float top;
    // The rectangle ends this far (pixels) from the right and bottom edges.
    std::int32_t rightMargin;
    std::int32_t bottomMargin;
    // Font height as a fraction of the back-buffer height.
    float size;
    // Current opacity, 0 to 1.
    float alpha;
    // Copies of the span's times, seconds.
    float start;
    float end;
    // Text format flags: 34 is a single right-aligned line.
    std::int32_t format;
    // 0xAARRGGBB; the alpha byte is not used, the fade gives the alpha.
    std::uint32_t color;
};

class CKFxTextWriter2D : public CK3DObject {
public:
    // Font height of every text: 110 pixels at a height of 768.
    static constexpr float kTextSize = 0.14322917f;
    // Single line, right-aligned.
    static constexpr std::int32_t kTextFormat = 34;

    CKFxTextWriter2D();
    ~CKFxTextWriter2D() override;

    // The span list (kept when it exists), the block and the sprite.
    KResult Init(CKD3DWindow* window) override;
    // Appends a text with its top in pixels of a 768-pixel screen, shown from start to end
    // (seconds). E_OUTOFMEMORY when it cannot be added; nothing is added then.
    KResult AddText(const char16_t* text, std::int32_t top, float start, float end,
                    std::uint32_t color);
    // The texts whose spans cover the time (the seventh value) become active; each one's alpha
    // follows its fade.
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override;
    // E_NOINTERFACE when a text's font has no device font; the sprite is ended in any case.
    KResult Render(CKD3DWindow* window) override;
    KResult OnLostDevice() override;
    KResult OnResetDevice(CKD3DWindow* window) override;

    // The alpha of a text at time t of its span: 1 at the start, 0 at the end. A span of no
    // length shows its text opaque at its one moment.
    static float FadeAlpha(float start, float end, float t);

    // Not owned; set by the owner after Init.
    CKFontSet* m_fontSet = nullptr;
    // Owned: one text span per text.
    sSliceList* m_spans = nullptr;
    CKArray<sTextEntry2D> m_texts;
    std::unique_ptr<Platform::Sprite> m_sprite;
    // The spans shown this frame, in list order.
    CKArray<sTextSpan*> m_active;

private:
    KResult CreateSprite(CKD3DWindow* window);
};

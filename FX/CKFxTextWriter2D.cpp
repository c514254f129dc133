/*
 * Keeps a list of screen texts and draws those whose time span covers the current moment, fading
 * each as its span runs out. AddText stores an entry plus a span that refers to it by index;
 * Update collects the spans current at the given time into the active list and writes each one's
 * alpha into its entry; Render turns the entries' fractions into pixels and draws them in one
 * sprite batch. Update therefore has to run before Render for the drawn texts and their fades to
 * match the time.
 */
#include "FX/CKFxTextWriter2D.h"

#include "Engine/CKD3DWindow.h"
#include "Engine/CKFont.h"
#include "Engine/CKFontSet.h"
#include "Engine/EngineMath.h"
#include "FX/OverlayDrawing.h"
#include "Platform/GL/Device.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/Sprite.h"

#include <new>

namespace {

// Sprite batches blended by their alpha and grouped by texture.
constexpr std::uint32_t kSpriteFlags =
    Platform::SpriteFlag::AlphaBlend | Platform::SpriteFlag::SortTexture;

// The font of the set for a pixel height, and the one way text reaches the device.
CKFont* FontOfHeight(CKFontSet* fontSet, std::int32_t height) {
    return fontSet ? fontSet->GetFont(height) : nullptr;
}

void DrawLine(CKFont& font, Platform::Sprite* sprite, const CKWString& text, Platform::Rect& rect,
              std::int32_t format, std::uint32_t color) {
    // The height drawn is of no use here; a text that lays out to nothing is not a failure.
    font.m_font->DrawText(sprite, text.c_str(), -1, &rect, static_cast<std::uint32_t>(format),
                          color);
}

} // namespace

CKFxTextWriter2D::CKFxTextWriter2D() = default;

// The active list holds bare pointers to spans, so it must not be read once the span list is
// deleted; here it is only emptied.
CKFxTextWriter2D::~CKFxTextWriter2D() {
    delete m_spans;
    m_spans = nullptr;
    m_sprite.reset();
    m_texts.RemoveAll();
    m_active.RemoveAll();
}

KResult CKFxTextWriter2D::Init(CKD3DWindow* window) {
    // Texts added before a second Init keep their spans.
    if (!m_spans) {
        m_spans = new (std::nothrow) sSliceList();
        if (!m_spans) {
            return E_OUTOFMEMORY;
        }
    }
    using namespace Platform;
    OverlayDrawing::SetScreenStates(m_renderStateBlock, 0.0f, Blend::SrcAlpha, Blend::InvSrcAlpha);
    SceneDrawing::SetSingleStage(m_renderStateBlock);
    m_renderStateBlock.Record(window, false);
    return CreateSprite(window);
}

// The old sprite goes first, so a failure for want of a window or device leaves no sprite, and
// Render then skips Begin and End.
KResult CKFxTextWriter2D::CreateSprite(CKD3DWindow* window) {
    m_sprite.reset();
    if (!window || !window->m_device) {
        return E_POINTER;
    }
    return Platform::Sprite::Create(*window->m_device, m_sprite);
}

KResult CKFxTextWriter2D::AddText(const char16_t* text, std::int32_t top, float start, float end,
                                  std::uint32_t color) {
    // Lets texts be added before Init, which then keeps this list instead of making its own.
    if (!m_spans) {
        m_spans = new (std::nothrow) sSliceList();
        if (!m_spans) {
            return E_OUTOFMEMORY;
        }
    }
    sTextEntry2D* entry = m_texts.Append();
    if (!entry) {
        return E_OUTOFMEMORY;
    }
    entry->text = text ? text : u"";
    entry->left = 0.0f;
    // Stored as a fraction so that the layout follows the back buffer: a top of 384 becomes 0.5,
    // which is pixel 540 on a screen 1080 high.
    entry->top = static_cast<float>(top) / 768.0f;
    entry->rightMargin = 0;
    entry->bottomMargin = 0;
    entry->size = kTextSize;
    entry->alpha = 1.0f;
    entry->start = start;
    entry->end = end;
    entry->format = kTextFormat;
    entry->color = color;
    const std::int32_t index = m_texts.GetCount() - 1;
    // The span finds its text by position in m_texts. If the span cannot be added, the entry just
    // appended is taken off again, which leaves the indices of earlier texts unchanged.
    if (Failed(addTextSpan(m_spans, index, start, end))) {
        m_texts.RemoveAt(index);
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

float CKFxTextWriter2D::FadeAlpha(float start, float end, float t) {
    // Catches spans of zero or negative length before the division. Nothing is clamped below, so t
    // has to lie within the span: from 10 to 14, t = 11 gives 0.75, but t = 9 would give 1.25.
    if (!(end > start)) {
        return 1.0f;
    }
    return 1.0f - (t - start) / (end - start);
}

KResult CKFxTextWriter2D::Update(CKD3DWindow*, float, const float*, const int*, float, float,
                                 float time) {
    collectActiveTextSpans(&m_active, m_spans, time);
    for (sTextSpan* span : m_active) {
        if (span->textIndex >= 0 && span->textIndex < m_texts.GetCount()) {
            m_texts[span->textIndex].alpha = FadeAlpha(span->start, span->end, time);
        }
    }
    return S_OK;
}

KResult CKFxTextWriter2D::Render(CKD3DWindow* window) {
    if (!window || !window->m_device) {
        return E_POINTER;
    }
    m_renderStateBlock.Apply(window);
    SceneDrawing::BindSceneTargets(window);
    if (m_sprite) {
        m_sprite->Begin(kSpriteFlags);
    }
    const std::int32_t w = window->m_width;
    const std::int32_t h = window->m_height;
    KResult result = S_OK;
    for (sTextSpan* span : m_active) {
        if (span->textIndex < 0 || span->textIndex >= m_texts.GetCount()) {
            continue;
        }
        sTextEntry2D& e = m_texts[span->textIndex];
        Platform::Rect rect = {static_cast<std::int32_t>(e.left * static_cast<float>(w)),
                               static_cast<std::int32_t>(e.top * static_cast<float>(h)),
                               w - e.rightMargin, h - e.bottomMargin};
        // The size is truncated to whole pixels: 0.14322917 of a height of 1080 is about 154.69,
        // so font height 154 is asked for. A text for which the set gives no font is skipped and
        // the others are still drawn.
        CKFont* font =
            FontOfHeight(m_fontSet, static_cast<std::int32_t>(e.size * static_cast<float>(h)));
        if (!font) {
            continue;
        }
        // Red, green and blue are unpacked from the stored colour, while the alpha comes from the
        // fade that Update last computed.
        const std::uint32_t color =
            ColorFromFloats(static_cast<float>((e.color >> 16) & 0xFF) / 255.0f,
                            static_cast<float>((e.color >> 8) & 0xFF) / 255.0f,
                            static_cast<float>(e.color & 0xFF) / 255.0f, e.alpha);
        // Leaves the loop rather than the function, so that the batch begun above still reaches
        // End; the remaining texts are not drawn this frame.
        if (!font->m_font) {
            result = E_NOINTERFACE;
            break;
        }
        DrawLine(*font, m_sprite.get(), e.text, rect, e.format, color);
    }
    // Ended even when a text could not be drawn, so that the next frame can begin it again.
    if (m_sprite) {
        m_sprite->End();
    }
    return result;
}

// Gives up the state block and the sprite only. Texts and spans stay, so OnResetDevice needs just
// to record the block and create the sprite again.
KResult CKFxTextWriter2D::OnLostDevice() {
    m_renderStateBlock.ReleaseStateBlock();
    m_sprite.reset();
    return S_OK;
}

KResult CKFxTextWriter2D::OnResetDevice(CKD3DWindow* window) {
    m_renderStateBlock.Record(window, true);
    return CreateSprite(window);
}

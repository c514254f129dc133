#pragma once
// A full-screen darkening: black drawn over the scene with the low byte of its alpha, so that it
// darkens by alpha / 255. The alpha follows the music level unless the owner fixes it.
#include "FX/ColoredOverlay.h"

class CKFxOverlayBlack : public ColoredOverlay {
public:
    CKFxOverlayBlack() = default;
    ~CKFxOverlayBlack() override = default;

    // Static buffers with the quad of the back buffer's current size and the block; the alpha
    // is left as it is.
    KResult Init(CKD3DWindow* window) override;
};

#pragma once
// The additive twin of the black overlay: white added to the scene, as strong as the low byte of
// its alpha (alpha / 255 of full white), the alpha following the music level unless fixed.
#include "FX/ColoredOverlay.h"

class CKFxOverlayWhite : public ColoredOverlay {
public:
    CKFxOverlayWhite() = default;
    ~CKFxOverlayWhite() override = default;

    // Static buffers with the quad of the back buffer's current size and the block; the alpha
    // is left as it is.
    KResult Init(CKD3DWindow* window) override;
};

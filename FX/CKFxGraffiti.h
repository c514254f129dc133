#pragma once
// A painted tag from a path file that throbs with the music: the level pushes it towards the
// viewer, the beat pulse nudges and swells it.
#include "FX/CKFxPathPainter.h"

class CKFxGraffiti : public CKFxPathPainter {
public:
    // As an array element: the painter's defaults, no path yet.
    CKFxGraffiti() = default;
    // A tag's nib: half-width 20 and depth 50, the path loaded from the file.
    explicit CKFxGraffiti(const char16_t* fileName);

    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override;
};

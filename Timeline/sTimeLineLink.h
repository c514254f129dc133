#pragma once
// What the timeline view asks of the demo that owns it: the play mode (kept by the demo and
// switched with E and P) and seeking the music. The demo lies above this layer, so its set-up
// hands these down as plain functions.
#include "Generic/ResultCodes.h"

#include <cstdint>

class CKDemo;

enum : std::int32_t {
    kPlayModePlay = 0,
    kPlayModePause = 1,
    kPlayModeEdit = 2,
};

struct sTimeLineLink {
    // The demo's play mode: kPlayModePlay, kPlayModePause or kPlayModeEdit.
    std::int32_t (*playMode)(CKDemo* demo) = nullptr;
    // Seeks the demo's music to a position in seconds; the view ignores the result.
    KResult (*seekMusic)(CKDemo* demo, float seconds) = nullptr;
};

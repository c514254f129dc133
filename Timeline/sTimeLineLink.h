#pragma once
// What the timeline view asks of the demo that owns it: the play mode (kept by the demo and
// switched with E and P), seeking the music, a line for the author in the console and the tempo.
// The demo lies above this layer, so its set-up hands these down as plain functions.
#include "Generic/CKWString.h"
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
    // Prints a line in the demo's console, when it has one.
    void (*say)(CKDemo* demo, const CKWString& line) = nullptr;
    // The music's tempo, for the beat of a key; null or 0 when it has none.
    std::int32_t (*beatsPerMinute)(CKDemo* demo) = nullptr;
};

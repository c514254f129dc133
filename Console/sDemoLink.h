#pragma once
// The operations of the demo that the console layer calls: the demo lies above this layer,
// so its set-up hands them down as plain functions instead of the console knowing the demo's
// class.
#include "Generic/CKWString.h"
#include "Generic/ResultCodes.h"

class CKDemo;

struct sDemoLink {
    // The demo's RunCommand: runs one console line with the demo's command context.
    KResult (*runCommand)(CKDemo* demo, const CKWString& line) = nullptr;
    // The demo's GetStats: the text of a statistics topic; E_FAIL for an unknown topic.
    KResult (*getStats)(CKDemo* demo, CKWString* out, const CKWString& topic) = nullptr;
    // Takes every media file the demo uses again now ("reload").
    KResult (*reloadMedia)(CKDemo* demo) = nullptr;
    // Starts or stops watching the media folders ("watch on|off"); the demo answers itself.
    KResult (*watchMedia)(CKDemo* demo, bool on) = nullptr;
};

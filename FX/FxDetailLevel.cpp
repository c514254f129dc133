#include "FX/FxDetailLevel.h"

namespace {
// The launcher's "Normal" quality until the application says otherwise.
float g_fxDetailFactor = 1.0f;
} // namespace

void SetFxDetailFactor(float detailFactor) {
    g_fxDetailFactor = detailFactor;
}

float GetFxDetailFactor() {
    return g_fxDetailFactor;
}

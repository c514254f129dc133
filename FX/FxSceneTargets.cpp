#include "FX/FxSceneTargets.h"

#include "Engine/CKD3DWindow.h"

void BindFxSceneTargets(CKD3DWindow* window) {
    // The chain's scene targets are bound here once the window carries a chain; until then the
    // device's current target receives the draw.
    (void)window;
}

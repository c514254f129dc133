#pragma once
// The one place the path and particle effects hand their draws to the post-processing chain's
// scene targets. Without a chain (a headless device, or before the chain exists) the draws go to
// whatever target the device has bound, normally the back buffer.
class CKD3DWindow;

void BindFxSceneTargets(CKD3DWindow* window);

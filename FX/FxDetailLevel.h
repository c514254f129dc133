#pragma once
// The geometry detail chosen in the launcher, as the effects whose sample counts scale with it
// read it. The application copies the launcher's choice here before the effects are built; the
// effects layer cannot see the launcher's settings record itself.
void SetFxDetailFactor(float detailFactor);
float GetFxDetailFactor();

#pragma once
// Waits until the GL of the current context has finished everything asked of it, so that a
// measurement of drawing includes the drawing itself and not only its submission.
namespace Platform {

void WaitForGpu();

} // namespace Platform

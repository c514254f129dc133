#pragma once
// Error messages for the user: a blocking message box with an error icon and an OK button, or a
// line on standard error when no display can show one.
#include <string_view>

namespace Platform {

// Texts are UTF-8. Returns true when a box was shown, false when the message went to standard
// error instead (no display, or SDL's dummy or offscreen video driver chosen); either way the
// caller goes on.
bool ShowErrorMessage(std::string_view title, std::string_view text);

} // namespace Platform

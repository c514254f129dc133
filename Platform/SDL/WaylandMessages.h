#pragma once
// libwayland-client prints its messages straight to standard error. SDL and GTK both try a
// Wayland connection before they settle on X11 or give up, and without a runtime folder (a
// `su -` shell, a service) that try prints a line on every run that means nothing to the user.
namespace Platform {

// From now on libwayland-client's messages go to the process log; only those other than the
// note that the runtime folder is missing still reach standard error too.
void RouteWaylandMessagesToLog();

} // namespace Platform

// The environment GTK tests run in: a quiet GTK without the desktop's session services, and the
// leak checker of sanitised builds told about memory GTK keeps for the life of the process.
#include <cstdlib>

namespace {

// Before any test touches GTK, and again in every re-executed death-test child.
const bool environmentSet = [] {
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    return true;
}();

} // namespace

// Font configuration, the session bus and the accessibility bridge set up when GTK opens its
// display keep their memory until the process ends. None of these names appears in the
// allocations of our own code, which the checker still sees whole.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:gtk_init_check\n";
}

// The suppressions match on whole call stacks.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

#pragma once
// The graphics libraries that libepoxy and SDL open with dlopen. dpkg-shlibdeps cannot see them,
// and libepoxy aborts the process when one is missing, so a run looks for them first and can
// then say which Debian package would bring what is missing.
#include <string>

namespace Platform {

struct RuntimeLibrary {
    const char* soname;
    const char* package;
};

// Every run with a device needs EGL; a window on X11 is made through GLX, in libGL.
inline constexpr RuntimeLibrary kEglLibrary{"libEGL.so.1", "libegl1"};
inline constexpr RuntimeLibrary kGlLibrary{"libGL.so.1", "libgl1"};

// Empty when the library can be loaded; otherwise the line for the user:
// "cannot load libEGL.so.1 (Debian package libegl1): <the loader's reason>".
std::string RuntimeLibraryProblem(const RuntimeLibrary& library);

// The first problem among the libraries a run needs: EGL always, GL too for a window.
std::string GraphicsLibraryProblem(bool window);

} // namespace Platform

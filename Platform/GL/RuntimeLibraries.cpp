#include "Platform/GL/RuntimeLibraries.h"

#include <dlfcn.h>

namespace Platform {

std::string RuntimeLibraryProblem(const RuntimeLibrary& library) {
    // Lazy and local: only whether the loader finds it and its own dependencies matters here;
    // libepoxy opens it again for itself.
    void* handle = dlopen(library.soname, RTLD_LAZY | RTLD_LOCAL);
    if (handle != nullptr) {
        dlclose(handle);
        return {};
    }
    const char* reason = dlerror();
    return std::string("cannot load ") + library.soname + " (Debian package " + library.package +
           ")" + (reason != nullptr ? std::string(": ") + reason : std::string());
}

std::string GraphicsLibraryProblem(bool window) {
    std::string problem = RuntimeLibraryProblem(kEglLibrary);
    if (problem.empty() && window) {
        problem = RuntimeLibraryProblem(kGlLibrary);
    }
    return problem;
}

} // namespace Platform

/*
 * Turns the engine's backslashed UTF-16 paths into UTF-8 paths with '/' and anchors the relative
 * ones: media names to the media folder, typed names to the current working folder. Both resolvers
 * convert first, so their test for a leading '/' also catches a path that began with a backslash.
 */
#include "Generic/FilePath.h"

#include "Generic/CKWString.h"
#include "Generic/ProgramFolders.h"

#include <filesystem>
#include <system_error>

std::string ExecutableDirectory() {
    // The executable does not move while it runs.
    static const std::string directory = [] {
        std::error_code error;
        // Reading the link with an error code makes a failure an empty folder instead of an
        // exception.
        std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error || executable.empty()) {
            return std::string();
        }
        std::string path = executable.string();
        std::size_t slash = path.rfind('/');
        // The slash is kept, so "/opt/kvt/bin/kvt" gives "/opt/kvt/bin/" and names can be appended
        // directly.
        return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }();
    return directory;
}

std::string ToNativePath(const char16_t* path) {
    CKWString text(path);
    std::string native = text.ToUtf8();
    // Going byte by byte cannot split a character: the bytes of a multi-byte UTF-8 sequence are
    // all 0x80 or above.
    for (char& c : native) {
        if (c == '\\') {
            c = '/';
        }
    }
    return native;
}

std::string ToNativePath(const CKWString& path) {
    return ToNativePath(path.c_str());
}

std::string ResolveMediaPath(const char16_t* path) {
    std::string native = ToNativePath(path);
    if (!native.empty() && native[0] == '/') {
        return native;
    }
    return MediaFolder() + native;
}

std::string ResolveMediaPath(const CKWString& path) {
    return ResolveMediaPath(path.c_str());
}

std::string ResolveWorkingPath(const CKWString& path) {
    std::string native = ToNativePath(path);
    if (native.empty() || native[0] == '/') {
        return native;
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) {
        return native;
    }
    // Folds ".." by text alone, without the disk: "/home/u" and "../a.txt" give "/home/a.txt".
    return (folder / native).lexically_normal().string();
}

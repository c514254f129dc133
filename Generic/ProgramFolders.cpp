/*
 * Decides which folder media is read from and which one the program writes into. The two Choose
 * functions decide from their arguments alone, while the functions after them supply the
 * executable's path, the environment and the access check of this process. MediaFolder and
 * WritableFolder keep their first answer in static storage. The writable choice depends on the
 * media folder then in use, so UseMediaFolder has to come before the first WritableFolder call to
 * influence it.
 */
#include "Generic/ProgramFolders.h"

#include "Generic/FilePath.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kInstalledMedia = "../share/kvt/";
// Every run needs the composite effect; a folder without it holds no media worth reading.
constexpr const char* kMediaMarker = "shaders/fxPostProcessing.fx";

bool HoldsMedia(const std::string& folder) {
    std::error_code error;
    // With the error code, a folder that is missing or cannot be read counts as holding no media
    // instead of throwing.
    return std::filesystem::is_regular_file(folder + kMediaMarker, error);
}

std::string WithSlash(std::string folder) {
    // An empty name stays empty: a slash added to it would turn "no folder" into the root folder.
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// The parent's ".." is folded away, so that the log names the folder as a user would type it.
std::string Tidy(const std::string& folder) {
    // For example "/opt/kvt/bin/../share/kvt/" becomes "/opt/kvt/share/kvt/".
    return WithSlash(std::filesystem::path(folder).lexically_normal().string());
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string HomeFolder() {
    std::string home = Environment("HOME");
    if (home.empty()) {
        // The user database stands in when HOME is unset or empty.
        if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
            home = entry->pw_dir;
        }
    }
    return home;
}

// Set by UseMediaFolder; empty while the executable's folder decides.
std::string& MediaFolderOverride() {
    static std::string folder;
    return folder;
}

bool IsInstalledMediaFolder(const std::string& executableFolder, const std::string& media) {
    // Compared as text, which works because ChooseMediaFolder builds its answer with the same Tidy
    // call. A folder given to UseMediaFolder counts as installed only when it is spelled the same
    // way.
    return !executableFolder.empty() && media == Tidy(executableFolder + kInstalledMedia);
}

sWritableFolderChoice ThisProgramsChoice() {
    // executableFolderWritable is left false here; each caller sets it for its own purpose.
    sWritableFolderChoice choice;
    choice.executableFolder = ExecutableDirectory();
    choice.installed = IsInstalledMediaFolder(choice.executableFolder, MediaFolder());
    choice.stateHome = Environment("XDG_STATE_HOME");
    choice.home = HomeFolder();
    return choice;
}

// The state folder holds the user's own files: nobody else needs to read them.
void MakeStateFolder(const std::string& folder) {
    std::error_code error;
    // True only when a folder was made, so one that already existed keeps its permissions. Errors
    // are dropped, and the callers return the name either way.
    if (std::filesystem::create_directories(folder, error)) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    }
}

} // namespace

std::string ChooseMediaFolder(const std::string& executableFolder, const MediaProbe& holdsMedia) {
    if (executableFolder.empty() || holdsMedia(executableFolder)) {
        return executableFolder;
    }
    const std::string installed = Tidy(executableFolder + kInstalledMedia);
    return holdsMedia(installed) ? installed : executableFolder;
}

std::string ChooseWritableFolder(const sWritableFolderChoice& choice) {
    if (!choice.executableFolder.empty() && choice.executableFolderWritable && !choice.installed) {
        return choice.executableFolder;
    }
    if (!choice.stateHome.empty() && choice.stateHome.front() == '/') {
        return WithSlash(choice.stateHome) + "kvt/";
    }
    if (!choice.home.empty()) {
        return WithSlash(choice.home) + ".local/state/kvt/";
    }
    return choice.executableFolder;
}

std::string MediaFolder() {
    // Tested on each call and ahead of the static, so an override works even after the automatic
    // choice was made.
    if (!MediaFolderOverride().empty()) {
        return MediaFolderOverride();
    }
    // The executable does not move while it runs.
    static const std::string chosen = ChooseMediaFolder(ExecutableDirectory(), &HoldsMedia);
    return chosen;
}

void UseMediaFolder(const std::string& folder) {
    MediaFolderOverride() = WithSlash(folder);
}

std::string WritableFolder() {
    static const std::string folder = [] {
        sWritableFolderChoice choice = ThisProgramsChoice();
        choice.executableFolderWritable = !choice.executableFolder.empty() &&
                                          ::access(choice.executableFolder.c_str(), W_OK) == 0;
        const std::string chosen = ChooseWritableFolder(choice);
        // Only a state folder needs making; the executable's own folder exists already, or its
        // name is empty.
        if (chosen != choice.executableFolder) {
            MakeStateFolder(chosen);
        }
        return chosen;
    }();
    return folder;
}

std::string StateFolder() {
    sWritableFolderChoice choice = ThisProgramsChoice();
    // Calling the executable's folder unwritable skips the first rule of ChooseWritableFolder,
    // which leaves the state folders or, without either, the executable's folder again.
    choice.executableFolderWritable = false;
    const std::string chosen = ChooseWritableFolder(choice);
    if (chosen.empty() || chosen == choice.executableFolder) {
        return WritableFolder();
    }
    MakeStateFolder(chosen);
    return chosen;
}

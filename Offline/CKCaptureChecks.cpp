/*
 * Sorts capture targets by their spelling, makes and recognises the names of numbered frames, and
 * tries out destinations. The checks return either an empty text or a finished message, so a
 * caller can run them in turn and show the first that is not empty. Those for files and folders
 * look at what already stands at the path, then end in one shared write trial. The naming pair
 * decides which files count as frames, both when an earlier capture is looked for and when stale
 * frames are deleted.
 */
#include "Offline/CKCaptureChecks.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kSmallestSide = 16;

// The suffix must be given in lower case: only the characters of `text` are lowered before
// comparing.
bool EndsWith(const std::string& text, const char* suffix) {
    const std::string tail(suffix);
    if (text.size() < tail.size()) {
        return false;
    }
    // Extensions compare without case: "OUT.MP4" is a video as much as "out.mp4".
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char c = text[text.size() - tail.size() + i];
        // The cast matters for names with bytes above 127: std::tolower is undefined for a
        // negative char.
        if (std::tolower(static_cast<unsigned char>(c)) != tail[i]) {
            return false;
        }
    }
    return true;
}

// A folder takes files when one can really be made there: permissions, a read-only mount and a
// full quota all show the same way.
std::string CheckFolderTakesFiles(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        return "the folder " + folder.string() + " does not exist";
    }
    // mkstemp puts a unique name in place of the six X and creates that file, so the trial cannot
    // touch a file already in the folder. It writes into the string, which is why `probe` is not
    // const.
    std::string probe = (folder / ".kvt-write-check-XXXXXX").string();
    const int fd = mkstemp(probe.data());
    if (fd < 0) {
        return "cannot write into the folder " + folder.string();
    }
    close(fd);
    fs::remove(probe, error);
    return {};
}

// A bare name such as "out.png" has an empty parent, which is_directory would refuse; "." stands
// for the current folder.
fs::path FolderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

bool HoldsFrames(const fs::path& folder) {
    std::error_code error;
    // The error_code forms keep a folder that cannot be listed from throwing; it then counts as
    // holding no frames.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::int64_t index = 0;
        if (ParseCaptureFrameName(it->path().filename().string(), index)) {
            return true;
        }
    }
    return false;
}

// An odd side goes down by one, unless that would fall under kSmallestSide: 1081 gives 1080, but
// 15 gives 16.
std::int32_t NearestEven(std::int32_t side) {
    if (side % 2 == 0) {
        return side;
    }
    return side - 1 >= kSmallestSide ? side - 1 : side + 1;
}

} // namespace

eCaptureKind CaptureKindOf(const std::string& target) {
    if (target == "-" || EndsWith(target, ".y4m")) {
        return eCaptureKind::YUV_STREAM;
    }
    if (EndsWith(target, ".mp4") || EndsWith(target, ".mkv") || EndsWith(target, ".webm")) {
        return eCaptureKind::VIDEO;
    }
    return eCaptureKind::FOLDER;
}

// The six digits are a minimum, not a limit: index 1000000 gives "frame_1000000.png".
std::string CaptureFrameName(std::int64_t index) {
    char name[40];
    std::snprintf(name, sizeof(name), "frame_%06lld.png", static_cast<long long>(index));
    return name;
}

bool ParseCaptureFrameName(const std::string& name, std::int64_t& index) {
    static const std::string prefix = "frame_";
    static const std::string suffix = ".png";
    // The length test comes first: with at least 16 characters, prefix and suffix cannot overlap
    // and the subtraction for the digits cannot wrap.
    if (name.size() < prefix.size() + 6 + suffix.size() || name.compare(0, prefix.size(), prefix) ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix)) {
        return false;
    }
    const std::string digits =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Any 18 digits fit in 64 bits, so std::stoll below cannot throw for a number out of range.
    if (digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    // `index` is set before the last test, so it can change even when the answer is false:
    // "frame_0000001.png" leaves 1 there. Use it only after true.
    index = std::stoll(digits);
    // Only the spelling the capture writes: "frame_1.png" is somebody else's file.
    return CaptureFrameName(index) == name;
}

std::string CheckEvenSize(std::int32_t width, std::int32_t height) {
    if (width % 2 == 0 && height % 2 == 0) {
        return {};
    }
    return "a video needs an even width and height (its colour is kept for every 2x2 pixels): " +
           std::to_string(width) + "x" + std::to_string(height) +
           " cannot be encoded; the nearest size that works is " +
           std::to_string(NearestEven(width)) + "x" + std::to_string(NearestEven(height));
}

std::string CheckPngDestination(const std::string& path) {
    if (!EndsWith(path, ".png")) {
        return path + " is not a .png name: the picture is written as PNG";
    }
    std::error_code error;
    if (fs::is_directory(path, error)) {
        return path + " is a folder";
    }
    // An existing picture is no obstacle here, unlike in CheckFileDestination, which asks for
    // `overwrite`.
    const std::string folder = CheckFolderTakesFiles(FolderOf(path));
    return folder.empty() ? std::string() : "cannot write " + path + ": " + folder;
}

std::string CheckFileDestination(const std::string& path, bool overwrite) {
    std::error_code error;
    if (fs::is_directory(path, error)) {
        return path + " is a folder";
    }
    if (fs::exists(path, error) && !overwrite) {
        return path + " exists; give --overwrite to replace it";
    }
    const std::string folder = CheckFolderTakesFiles(FolderOf(path));
    return folder.empty() ? std::string() : "cannot write " + path + ": " + folder;
}

std::string CheckFrameFolder(const fs::path& folder, bool overwrite) {
    std::error_code error;
    if (fs::exists(folder, error) && !fs::is_directory(folder, error)) {
        return folder.string() + " exists and is not a folder";
    }
    if (!fs::exists(folder, error)) {
        fs::create_directories(folder, error);
        if (error) {
            return "cannot make the capture folder " + folder.string() + ": " + error.message();
        }
    } else if (!overwrite && HoldsFrames(folder)) {
        return "the folder " + folder.string() +
               " holds the frames of an earlier capture; give --overwrite to replace them";
    }
    return CheckFolderTakesFiles(folder);
}

std::int64_t RemoveFramesFrom(const fs::path& folder, std::int64_t first) {
    std::int64_t removed = 0;
    std::error_code error;
    // Paths are gathered first and removed afterwards, because the standard does not say whether a
    // directory iterator notices files removed during its walk.
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::int64_t index = 0;
        if (ParseCaptureFrameName(it->path().filename().string(), index) && index >= first) {
            stale.push_back(it->path());
        }
    }
    for (const fs::path& path : stale) {
        std::error_code ignored;
        // Only files really deleted count; one that cannot be removed is passed over and the rest
        // still go.
        removed += fs::remove(path, ignored) ? 1 : 0;
    }
    return removed;
}

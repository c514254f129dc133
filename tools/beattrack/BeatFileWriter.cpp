/*
 * Puts an output in place only once it is complete: the bytes go to a temporary file, which takes
 * the final name after all of them are written. write turns seconds into positions and hands the
 * formatted text to writeFile, which also serves callers with bytes of their own. canWrite is an
 * early check that reserves nothing, so writeFile looks at the target again.
 */
#include "tools/beattrack/BeatFileWriter.h"

#include "tools/synth/BeatFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace BeatTrack {

std::vector<long long> BeatFileWriter::positions(const std::vector<double>& seconds) {
    std::vector<long long> out;
    out.reserve(seconds.size());
    for (double s : seconds) {
        // Put as a negation so that NaN, which fails every comparison, is dropped along with the
        // negatives.
        if (!(s >= 0.0))
            continue;
        const long long p = std::llround(s * kSamplesPerSecond);
        // Drops repeats and steps backwards after rounding: 0.5, 0.5, 0.25 gives 22050 alone.
        if (out.empty() || p > out.back())
            out.push_back(p);
    }
    return out;
}

bool BeatFileWriter::write(const std::string& path, const std::vector<double>& seconds, bool force,
                           std::string& error) {
    return writeFile(path, Synth::formatBeatFile(positions(seconds)), force, error);
}

bool BeatFileWriter::exists(const std::string& path) {
    struct stat info;
    // lstat does not follow links, so a symbolic link to nothing still counts as existing.
    return lstat(path.c_str(), &info) == 0;
}

bool BeatFileWriter::canWrite(const std::string& path, bool force, std::string& error) {
    struct stat info;
    // stat follows links, so a link to a folder is refused too, even with force.
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        error = "cannot write " + path + ": " + std::strerror(EISDIR);
        return false;
    }
    if (!force && exists(path)) {
        error = path + " exists; give --force to replace it";
        return false;
    }
    // The temporary file is made in the target's folder, then renamed or linked there.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent, which means the current folder.
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    const int problem = stat(folder.c_str(), &info) != 0      ? errno
                        : !S_ISDIR(info.st_mode)              ? ENOTDIR
                        : access(folder.c_str(), W_OK | X_OK) ? errno
                                                              : 0;
    if (problem != 0) {
        error = "cannot write beside " + path + ": " + std::strerror(problem);
        return false;
    }
    return true;
}

bool BeatFileWriter::writeFile(const std::string& path, const std::string& bytes, bool force,
                               std::string& error) {
    if (!force && exists(path)) {
        error = path + " exists; give --force to replace it";
        return false;
    }
    // A fresh name of our own beside the target, so the rename stays on one file system.
    std::string temporary = path + ".XXXXXX";
    // mkstemp replaces the X's in place, so temporary holds the real name from here on.
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot write beside " + path + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    const int writeErrno = errno;
    bool ok = done == bytes.size();
    // mkstemp makes the file private; a beat file is as readable as anything else we write.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once; with 022 the file gets
    // 0644.
    umask(mask);
    // ok stands last so that fchmod and close run even after a failed write.
    ok = fchmod(fd, 0666 & ~mask) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(temporary.c_str());
        error = "cannot write " + path + ": " + std::strerror(writeErrno);
        return false;
    }
    // Without --force the final name is claimed by a hard link, which fails if it exists now.
    int result = 0;
    if (force) {
        result = std::rename(temporary.c_str(), path.c_str());
    } else {
        result = link(temporary.c_str(), path.c_str());
        // Some file systems have no hard links; rename stands in there, after another look at the
        // name because it would replace a file silently.
        if (result != 0 && (errno == EPERM || errno == ENOTSUP || errno == EXDEV) && !exists(path))
            result = std::rename(temporary.c_str(), path.c_str());
    }
    // Saved first because unlink may change errno: after a rename the temporary name is already
    // gone, after a link it is a second name to remove.
    const int renameErrno = errno;
    unlink(temporary.c_str());
    if (result != 0) {
        error = renameErrno == EEXIST ? path + " exists; give --force to replace it"
                                      : "cannot write " + path + ": " + std::strerror(renameErrno);
        return false;
    }
    return true;
}

} // namespace BeatTrack

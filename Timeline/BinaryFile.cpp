#include "Timeline/BinaryFile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReadBinaryFile(const std::string& path, std::vector<std::uint8_t>* bytes) {
    bytes->clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        bytes->insert(bytes->end(), chunk, chunk + got);
        // A short read means the end or an error; ferror tells which.
        if (got < sizeof chunk) {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    return ok;
}

namespace {

// The mode a newly created file gets: what the process's file-creation mask lets through, or the
// mode of the file being replaced.
mode_t ModeForReplacement(const std::string& path) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        return existing.st_mode & 07777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

bool WriteBinaryFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // A link is written through, to the file it names, as opening it would.
    std::string path = name;
    std::error_code linkError;
    if (std::filesystem::is_symlink(name, linkError)) {
        const std::filesystem::path target = std::filesystem::canonical(name, linkError);
        if (!linkError) {
            path = target.string();
        }
    }
    // The bytes go to a new file beside the target, which replaces it only once they are all
    // written: a failed write never leaves a partial file, nor loses the one there was.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    const bool written =
        ::fchmod(fd, ModeForReplacement(path)) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    const bool closed = ::close(fd) == 0;
    if (written && !closed) {
        error = errno;
    }
    if (written && closed && ::rename(temporary.c_str(), path.c_str()) == 0) {
        return true;
    }
    if (written && closed) {
        error = errno;
    }
    ::unlink(temporary.c_str());
    errno = error;
    return false;
}

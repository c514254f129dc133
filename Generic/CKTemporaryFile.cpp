/*
 * Output goes to a hidden file beside the destination, which Commit renames into place, so a run
 * that stops early leaves the old destination as it was. Create comes first, and Commit or Remove
 * ends the work; the destructor tries to remove what was not committed. Names are also copied to a
 * static slot table, where a signal handler can find and delete the files without touching the
 * objects.
 */
#include "Generic/CKTemporaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Names a signal handler may read: fixed storage, each slot taken and given back atomically.
struct sSlot {
    std::atomic<bool> taken{false};
    // Set after the path is fully copied and cleared before the slot is freed, so that the signal
    // handler does not pick up a half-written name.
    std::atomic<bool> named{false};
    char path[4096] = {};
};
constexpr int kSlots = 64;
sSlot s_slots[kSlots];

// Gives -1 when the path with its terminator exceeds 4096 bytes or all slots are taken; the file
// then works as usual, but an ending signal leaves it behind.
int TakeSlot(const std::string& path) {
    if (path.size() >= sizeof(s_slots[0].path)) {
        return -1;
    }
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (s_slots[i].taken.compare_exchange_strong(expected, true)) {
            std::memcpy(s_slots[i].path, path.c_str(), path.size() + 1);
            s_slots[i].named.store(true);
            return i;
        }
    }
    return -1;
}

void GiveBackSlot(int slot) {
    if (slot >= 0) {
        s_slots[slot].named.store(false);
        s_slots[slot].taken.store(false);
    }
}

void OnEndingSignal(int signal) {
    CKTemporaryFile::RemoveAllNow();
    // With the default action back, the raised signal ends the process as if it had not been
    // caught, so its parent sees the real cause.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::string Reason(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

} // namespace

CKTemporaryFile::~CKTemporaryFile() {
    std::string ignored;
    Remove(ignored);
}

bool CKTemporaryFile::Create(const std::string& destination, std::string& error) {
    std::string ignored;
    Remove(ignored);
    m_destination = destination;
    const fs::path target(destination);
    const std::string extension = target.extension().string();
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // "out/clip.txt" gives the pattern "out/.clip.kvt-XXXXXX.txt"; staying in the same folder
    // keeps the later rename within one file system.
    std::string name(1, '.');
    name += target.stem().string();
    name += ".kvt-XXXXXX";
    name += extension;
    std::string pattern = (folder / name).string();
    m_fd = mkstemps(pattern.data(), static_cast<int>(extension.size()));
    if (m_fd < 0) {
        error = Reason("cannot make a file beside", destination, errno);
        return false;
    }
    m_path = pattern;
    m_slot = TakeSlot(m_path);
    // umask returns the mask only while setting one, hence the two calls. mkstemps makes the file
    // private to its owner; with a mask of 022 it becomes 0644.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(m_fd, 0666 & ~mask);
    return true;
}

bool CKTemporaryFile::CloseFd() {
    if (m_fd < 0) {
        return true;
    }
    const int fd = m_fd;
    m_fd = -1;
    return close(fd) == 0;
}

void CKTemporaryFile::Forget() {
    GiveBackSlot(m_slot);
    m_slot = -1;
    m_path.clear();
}

bool CKTemporaryFile::Commit(std::string& error) {
    CloseFd();
    if (m_path.empty()) {
        error = "nothing was written for " + m_destination;
        return false;
    }
    if (std::rename(m_path.c_str(), m_destination.c_str()) != 0) {
        error = Reason("cannot put in place", m_destination, errno);
        // Copied because Remove clears m_path even when it fails.
        const std::string unfinished = m_path;
        std::string notRemoved;
        if (!Remove(notRemoved)) {
            // Said once, with where the file is, so that the user can take it or remove it.
            error += "; the unfinished file stays at " + unfinished + " (" +
                     notRemoved.substr(notRemoved.rfind(": ") + 2) + ")";
        }
        return false;
    }
    Forget();
    return true;
}

bool CKTemporaryFile::Remove(std::string& error) {
    CloseFd();
    if (m_path.empty()) {
        return true;
    }
    const bool removed = ::unlink(m_path.c_str()) == 0 || errno == ENOENT;
    if (!removed) {
        error = Reason("cannot remove the unfinished", m_path, errno);
    }
    Forget();
    return removed;
}

void CKTemporaryFile::RemoveAllNow() {
    for (sSlot& slot : s_slots) {
        if (slot.named.load()) {
            ::unlink(slot.path);
        }
    }
}

void CKTemporaryFile::RemoveOnEndingSignals() {
    struct sigaction action {};
    action.sa_handler = &OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGHUP, SIGINT, SIGTERM}) {
        sigaction(signal, &action, nullptr);
    }
    // With SIGXFSZ ignored, a write past the file size limit fails with an error instead of ending
    // the process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

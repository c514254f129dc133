#include "Platform/Files/FolderWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Platform {
namespace {

// A finished write (a copy too) and a file moved in (editors that save into a new file and
// rename it over the old one). Creation and single writes are left out: the file may still be
// half written then, and its close follows anyway.
constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO;

#ifdef __EMSCRIPTEN__
// A page's files change only through the program itself: there is nothing to be told.
int OpenNotifications() {
    errno = ENOSYS;
    return -1;
}
int AddWatch(int, const char*, std::uint32_t) {
    errno = ENOSYS;
    return -1;
}
#else
int OpenNotifications() {
    return inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}
int AddWatch(int descriptor, const char* folder, std::uint32_t events) {
    return inotify_add_watch(descriptor, folder, events);
}
#endif

} // namespace

FolderWatcher::FolderWatcher() = default;

FolderWatcher::~FolderWatcher() {
    Clear();
}

bool FolderWatcher::Watch(const std::string& folder, const std::string& name, std::string* reason) {
    if (m_descriptor < 0) {
        m_descriptor = OpenNotifications();
        if (m_descriptor < 0) {
            if (reason) {
                *reason = std::strerror(errno);
            }
            return false;
        }
    }
    const int watch = AddWatch(m_descriptor, folder.c_str(), kEvents | IN_ONLYDIR);
    if (watch < 0) {
        if (reason) {
            *reason = std::strerror(errno);
        }
        return false;
    }
    // The kernel gives a folder watched twice its first descriptor back.
    m_watches.emplace(watch, name);
    return true;
}

void FolderWatcher::Clear() {
    if (m_descriptor >= 0) {
        // Closing the descriptor removes its watches with it.
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    m_watches.clear();
    m_pending.clear();
}

void FolderWatcher::Note(int watch, const char* name) {
    const auto folder = m_watches.find(watch);
    if (folder == m_watches.end() || !name || name[0] == 0) {
        return;
    }
    m_pending[folder->second + "/" + name] = Clock::now();
}

void FolderWatcher::Collect() {
    if (m_descriptor < 0) {
        return;
    }
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(m_descriptor, buffer, sizeof buffer);
        if (got <= 0) {
            // EAGAIN: nothing more queued. A queue overflow only loses events, never the watch.
            return;
        }
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const ssize_t size = static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (at + size > got) {
                break;
            }
            if (event->len > 0 && !(event->mask & IN_ISDIR)) {
                // The name is padded with zeros up to its length.
                const std::string name(event->name, strnlen(event->name, event->len));
                Note(event->wd, name.c_str());
            }
            if (event->mask & IN_IGNORED) {
                // The folder went away: its descriptor will not report again.
                m_watches.erase(event->wd);
            }
            at += size;
        }
    }
}

std::vector<std::string> FolderWatcher::TakeSettled(Clock::time_point now) {
    Collect();
    std::vector<std::string> settled;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (now - it->second >= m_quietTime) {
            settled.push_back(it->first);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    return settled;
}

std::vector<std::string> FolderWatcher::TakeAll() {
    Collect();
    std::vector<std::string> all;
    for (const auto& [name, when] : m_pending) {
        all.push_back(name);
    }
    m_pending.clear();
    return all;
}

} // namespace Platform

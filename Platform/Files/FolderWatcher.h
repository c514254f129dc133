#pragma once
// Changes to the files of a few folders, as the kernel's inotify reports them: one watch per
// folder, the events read without waiting, and a file handed out only once it has been quiet for
// a moment, so that the several writes (or the write and rename) of one save count once.
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Platform {

class FolderWatcher {
public:
    using Clock = std::chrono::steady_clock;
    // How long a file must stay unchanged before it is handed out.
    static constexpr std::chrono::milliseconds kDefaultQuietTime{40};

    FolderWatcher();
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // Watches a folder (a native path without the trailing '/') under a name the changed files
    // are reported with ("shaders" gives "shaders/file.fx"). False, with the reason, when the
    // folder cannot be watched; watching one folder twice keeps the first watch.
    bool Watch(const std::string& folder, const std::string& name, std::string* reason = nullptr);
    // Drops every watch and every change not handed out yet.
    void Clear();
    bool IsWatching() const { return !m_watches.empty(); }
    std::size_t WatchCount() const { return m_watches.size(); }

    // Reads what the kernel has queued, without waiting.
    void Collect();
    // Collects, then hands out (sorted, each once) the files whose last change lies at least the
    // quiet time back.
    std::vector<std::string> TakeSettled(Clock::time_point now = Clock::now());
    // Every changed file, settled or not (for a reload that is asked for at once).
    std::vector<std::string> TakeAll();

    void SetQuietTime(std::chrono::milliseconds quiet) { m_quietTime = quiet; }

private:
    void Note(int watch, const char* name);

    int m_descriptor = -1;
    // Watch descriptor -> the name its files are reported under.
    std::map<int, std::string> m_watches;
    // Changed file -> when its last event was read.
    std::map<std::string, Clock::time_point> m_pending;
    std::chrono::milliseconds m_quietTime = kDefaultQuietTime;
};

} // namespace Platform

#pragma once
// Live reload for authors (development mode only): the folders the demo loads its media from are
// watched, and a file saved there is taken between two frames, at the music position the run
// has: effect files are compiled again, pictures loaded into the same textures, tags into the
// same painters, the camera path loaded again unless that would lose unsaved edits. A file that
// cannot be used keeps what was there and the console says why.
#include "Platform/Files/FolderWatcher.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CKKVTDemo;
class CKWString;

class CKLiveReload {
public:
    // The folders of the media folder that are watched.
    static constexpr const char* kFolders[] = {"shaders", "images", "tags", "data"};
    // The camera path the production starts with.
    static constexpr const char16_t* kCameraFile = u"data/camera.dat";

    explicit CKLiveReload(CKKVTDemo& demo);
    CKLiveReload(const CKLiveReload&) = delete;
    CKLiveReload& operator=(const CKLiveReload&) = delete;

    // Starts (one watch per folder) or stops watching; the console says what happened.
    void SetWatching(bool on);
    bool IsWatching() const { return m_watcher.IsWatching(); }
    // Between frames: takes the files whose saves have settled.
    void Poll();
    // Every effect file, picture, tag and the camera path whose bytes changed since they were
    // loaded, now; the console names each and says how many were taken.
    void ReloadAll();
    // One file by its media-relative name with '/' ("images/city.png"), unless it holds what it
    // held when it was last taken (a save without a change, or a reload asked for twice); false
    // when the demo does not use it.
    bool ReloadFile(const std::string& name);

    // How many files were taken, for the statistics and the tests.
    std::uint32_t ReloadCount() const { return m_reloadCount; }

private:
    bool ReloadPicture(const std::string& name);
    bool ReloadTag(const std::string& name);
    bool ReloadCamera(const std::string& name);
    bool ReloadEffect(const std::string& name);
    void Say(const CKWString& line);
    void SayDone(const std::string& name);
    // True when the file's bytes differ from those it held when it was last taken (or when the
    // live reload began, for what the demo loaded at start); remembers them as taken.
    bool TakeIfChanged(const std::string& name);

    CKKVTDemo& m_demo;
    Platform::FolderWatcher m_watcher;
    std::uint32_t m_reloadCount = 0;
    // A hash of each used file's bytes as last taken (0: it could not be read).
    std::map<std::string, std::size_t> m_taken;
};

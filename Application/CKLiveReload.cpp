/*
 * Swaps changed media files into a running demo without restarting it. Names arrive from the
 * folder watcher through Poll, or from the full list through ReloadAll, and both go to ReloadFile,
 * which drops unchanged files by their fingerprint and picks a handler by folder. Pictures, tags
 * and effects replace the old content only once the new file has loaded, and the console reports
 * the outcome. The fingerprints in m_taken are shared by both routes, so a change taken by one is
 * not taken again by the other.
 */
#include "Application/CKLiveReload.h"

#include "Application/CKKVTDemo.h"
#include "Application/KVTGreetings.h"
#include "Console/CKConsole.h"
#include "Engine/CKD3DWindow.h"
#include "Engine/CKEffectFile.h"
#include "Engine/PostProcessing/CKPostProcessing.h"
#include "Engine/PostProcessing/EffectFileReload.h"
#include "Generic/CKLogFile.h"
#include "Generic/FilePath.h"
#include "Generic/ProgramFolders.h"
#include "Timeline/CKFxTimeLine.h"

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

namespace {

CKWString Wide(const std::string& text) {
    return CKWString::FromUtf8(text);
}

// Why a file the loader refused could not be used: gone, or there but not readable as its kind.
CKWString WhyUnreadable(const std::string& name, const char16_t* kind) {
    // Looks at the same resolved path the fingerprint is read from. Whenever stat succeeds, the
    // message blames the content, with kind completing the sentence, as in "not a picture this
    // program can read".
    struct stat info {};
    if (::stat(ResolveMediaPath(Wide(name)).c_str(), &info) != 0) {
        return CKWString(u"the file is missing");
    }
    return CKWString(u"not a ") + kind + u" this program can read";
}

// Every media file the demo loads that live reload can take again, by media-relative name.
std::vector<std::string> UsedFiles() {
    // The names are in native form, the form the handlers compare against and the keys of m_taken.
    // A file named twice is harmless in ReloadAll: the second time its fingerprint already
    // matches.
    std::vector<std::string> files{ToNativePath(CKEffectFile::kFileName)};
    for (const char16_t* file : KPostProcessing::kEffectFiles) {
        files.push_back(ToNativePath(file));
    }
    for (const char16_t* file : kSceneTextureFiles) {
        files.push_back(ToNativePath(file));
    }
    files.push_back(ToNativePath(CKKVTDemo::kTitleTagFile));
    for (const char16_t* file : kGreetingsTagFiles) {
        files.push_back(ToNativePath(file));
    }
    files.push_back(ToNativePath(CKLiveReload::kCameraFile));
    return files;
}

// A fingerprint no file has (they are odd, or 0 for none): a file seen but left untaken.
constexpr std::size_t kNotTaken = 2;

// Works on the bytes, not the file's time, so saving the same content again counts as no change.
std::size_t Fingerprint(const std::string& name) {
    std::ifstream in(ResolveMediaPath(Wide(name)), std::ios::binary);
    if (!in) {
        return 0;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Never 0, which stands for a file that cannot be read.
    return std::hash<std::string>{}(bytes) | 1u;
}

// Blank lines are dropped, so a message made only of line breaks counts as no message for
// ReloadEffect.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

} // namespace

// The files as they are now become the baseline. This has to run close after the demo has loaded
// them: a file changed between that load and this point would look as if it were already taken.
CKLiveReload::CKLiveReload(CKKVTDemo& demo) : m_demo(demo) {
    for (const std::string& name : UsedFiles()) {
        m_taken[name] = Fingerprint(name);
    }
}

// The new fingerprint is stored before any loading is tried. A file that fails to load is
// therefore reported once and not tried again until its bytes change, unless a handler resets the
// entry.
bool CKLiveReload::TakeIfChanged(const std::string& name) {
    const std::size_t now = Fingerprint(name);
    std::size_t& taken = m_taken[name];
    const bool changed = taken != now;
    taken = now;
    return changed;
}

void CKLiveReload::Say(const CKWString& line) {
    if (m_demo.m_console) {
        m_demo.m_console->PrintLine(line);
    }
}

// Reached only after a successful swap, so the count leaves out files that were refused.
void CKLiveReload::SayDone(const std::string& name) {
    ++m_reloadCount;
    Say(u"-- Reloaded " + Wide(name) + u".");
}

void CKLiveReload::SetWatching(bool on) {
    // Clearing first makes a second start a fresh one instead of adding a second set of watches.
    m_watcher.Clear();
    if (!on) {
        Say(CKWString(u"-- Watching stopped."));
        return;
    }
    for (const char* folder : kFolders) {
        std::string reason;
        const std::string path = MediaFolder() + folder;
        // A folder that cannot be watched is reported and the loop goes on, so the others still
        // work.
        if (!m_watcher.Watch(path, folder, &reason)) {
            Say(u"-- Couldn't watch " + Wide(path) + u": " + Wide(reason));
        }
    }
    Say(m_watcher.IsWatching() ? CKWString(u"-- Watching the media folders for changes.")
                               : CKWString(u"-- Nothing is watched."));
}

void CKLiveReload::Poll() {
    // The result is ignored: other files may be saved in the watched folders, and those the demo
    // does not use are passed over silently.
    for (const std::string& name : m_watcher.TakeSettled()) {
        ReloadFile(name);
    }
}

void CKLiveReload::ReloadAll() {
    // Changes already seen are taken now instead of once more later.
    m_watcher.TakeAll();
    // The number taken is the growth of the running count: from 4 to 6 gives "2 changed files
    // taken".
    const std::uint32_t before = m_reloadCount;
    for (const std::string& name : UsedFiles()) {
        ReloadFile(name);
    }
    CKWString done;
    if (m_reloadCount == before) {
        done = u"-- Reload done: no file had changed.";
    } else {
        const std::uint32_t taken = m_reloadCount - before;
        done.Format(taken == 1 ? u"-- Reload done: %u changed file taken."
                               : u"-- Reload done: %u changed files taken.",
                    taken);
    }
    Say(done);
}

bool CKLiveReload::ReloadFile(const std::string& name) {
    // The author who saved the file reads the answer in the console; the log keeps it too.
    const CKFirstErrorHold hold;
    // Unchanged still gives true, because the result says whether the demo uses the file, not
    // whether it was loaded. A name without a fingerprint skips this test and is left for the
    // handlers to refuse.
    if (m_taken.count(name) != 0 && !TakeIfChanged(name)) {
        return true;
    }
    // rfind from position 0 can match only at the start, so this is a prefix test. Names under
    // none of the three folders go to ReloadCamera, which compares the whole name.
    if (name.rfind("shaders/", 0) == 0) {
        return ReloadEffect(name);
    }
    if (name.rfind("images/", 0) == 0) {
        return ReloadPicture(name);
    }
    if (name.rfind("tags/", 0) == 0) {
        return ReloadTag(name);
    }
    return ReloadCamera(name);
}

bool CKLiveReload::ReloadPicture(const std::string& name) {
    bool used = false;
    // The loop does not stop at a match, since several scene textures may use the same picture and
    // each must get the new one.
    for (std::int32_t i = 0; i < kSceneTextureCount; ++i) {
        CKD3DTexture* holder = m_demo.SceneTexture(i);
        if (!holder || ToNativePath(kSceneTextureFiles[i]) != name) {
            continue;
        }
        used = true;
        // Loaded beside the old texture, so that a file that cannot be read leaves it in place.
        CKD3DTexture fresh;
        if (Failed(fresh.LoadTextureFromFile(m_demo.m_window, kSceneTextureFiles[i]))) {
            Say(u"-- Couldn't reload " + Wide(name) + u" (" + WhyUnreadable(name, u"picture") +
                u"); the old picture stays.");
            continue;
        }
        // Only the holder's contents are exchanged. The holder keeps its address, so whatever
        // points to it goes on working and draws the new picture. The format has to move along
        // with the texture it describes, and the borrowed mark goes because this texture was
        // loaded for the holder itself.
        holder->m_texture = std::move(fresh.m_texture);
        holder->m_imageFormat = fresh.m_imageFormat;
        holder->m_borrowed = false;
        SayDone(name);
    }
    return used;
}

bool CKLiveReload::ReloadTag(const std::string& name) {
    std::vector<std::pair<CKFxPathPainter*, const char16_t*>> painters;
    // Pairs each painter with its file so that the title and the greetings share one loop. A
    // painter that does not exist yet is paired as null and skipped there.
    painters.emplace_back(m_demo.m_titleTag.get(), CKKVTDemo::kTitleTagFile);
    for (std::int32_t i = 0; i < m_demo.m_greetingsTags.GetCount() && i < kGreetingsCount; ++i) {
        painters.emplace_back(m_demo.m_greetingsTags[i].get(), kGreetingsTagFiles[i]);
    }
    bool used = false;
    for (const auto& [painter, file] : painters) {
        if (!painter || ToNativePath(file) != name) {
            continue;
        }
        used = true;
        // Read into a painter of its own first: only a whole file replaces the points.
        CKFxPathPainter fresh;
        // A load that succeeds but yields no points is refused as well, so a painter never swaps
        // its tag for an empty one here.
        if (fresh.loadPathDataFromFile(file) != S_OK || fresh.m_pointCount <= 0) {
            Say(u"-- Couldn't reload " + Wide(name) + u" (" + WhyUnreadable(name, u"whole tag") +
                u"); the old tag stays.");
            continue;
        }
        // The progress stays: a tag being painted goes on from where it was.
        painter->m_points = std::move(fresh.m_points);
        painter->m_pointCount = fresh.m_pointCount;
        // The geometry is built from the points, so this has to follow the replacement of both
        // points and count.
        painter->buildGeometry();
        SayDone(name);
    }
    return used;
}

bool CKLiveReload::ReloadCamera(const std::string& name) {
    if (name != ToNativePath(kCameraFile) || !m_demo.m_timeLine) {
        return false;
    }
    CKFxTimeLine& timeline = *m_demo.m_timeLine;
    // Checked before the load, which would overwrite the edits. ReloadFile has already stored the
    // new fingerprint by now, so without kNotTaken the file would look taken and never be offered
    // again until its next change.
    if (timeline.cameraSplinesChanged()) {
        Say(u"-- " + Wide(name) +
            u" changed on disk, but the camera path has edits that are not saved; the edits are "
            u"kept and the file is not loaded.");
        // Still to be taken: the next reload, the edits saved elsewhere, loads it.
        m_taken[name] = kNotTaken;
        return true;
    }
    // Loads straight into the running timeline, with no separate copy first as the pictures and
    // tags have.
    if (Failed(timeline.loadCameraSplines(CKWString(kCameraFile), m_demo.m_sceneCamera))) {
        Say(u"-- Couldn't reload " + Wide(name) + u" (" + WhyUnreadable(name, u"camera path") +
            u"); the camera path stays.");
        return true;
    }
    SayDone(name);
    return true;
}

bool CKLiveReload::ReloadEffect(const std::string& name) {
    const std::int32_t index = KPostProcessing::ChainFileIndex(name);
    // Without a window there is no chain to compile into, and the file then counts as unused, just
    // like a name the chain does not know.
    KPostProcessing::CKPostProcessing* chain =
        m_demo.m_window ? m_demo.m_window->m_postProcessing : nullptr;
    if (index == KPostProcessing::kNotAChainFile || !chain) {
        return false;
    }
    std::string messages;
    if (Failed(KPostProcessing::ReloadChainFile(*chain, index, &messages))) {
        Say(u"-- Couldn't compile " + Wide(name) + u"; the old effect stays:");
        // Split so that each compiler message gets its own console line and its own log entry.
        const std::vector<std::string> lines = Lines(messages);
        for (const std::string& line : lines) {
            Say(Wide(line));
            KVT_LOG_ERROR(u"CKLiveReload::ReloadEffect", Wide(line));
        }
        // With no compiler text the loop above logged nothing, so the failure gets one entry here.
        if (lines.empty()) {
            KVT_LOG_ERROR(u"CKLiveReload::ReloadEffect",
                          u"Couldn't compile effect file: " + Wide(name));
        }
        return true;
    }
    SayDone(name);
    return true;
}

#pragma once
// Where the program reads its media and where it writes its own files (the log, the autosaved
// camera splines). A build folder or an unpacked copy keeps everything beside the executable; an
// installed copy (bin/kvt beside share/kvt) reads ../share/kvt and writes into the user's state
// folder, since the folder of an installed program belongs to the package manager.
#include <functional>
#include <string>

// Whether a folder (with its trailing '/') holds the program's media.
using MediaProbe = std::function<bool(const std::string& folder)>;

// Folders end with '/'. The executable's folder when it holds the media, else ../share/kvt/
// beside it when that does, else the executable's folder (the loaders then report what is
// missing, one file at a time).
std::string ChooseMediaFolder(const std::string& executableFolder, const MediaProbe& holdsMedia);

struct sWritableFolderChoice {
    std::string executableFolder;
    // The media came from ../share/kvt: the program runs from an installed tree.
    bool installed = false;
    bool executableFolderWritable = false;
    // $XDG_STATE_HOME and $HOME as the environment gives them (empty when unset).
    std::string stateHome;
    std::string home;
};

// The executable's folder when it is writable and not an installed tree; else
// $XDG_STATE_HOME/kvt/ (only an absolute XDG_STATE_HOME counts), else $HOME/.local/state/kvt/;
// without either, the executable's folder.
std::string ChooseWritableFolder(const sWritableFolderChoice& choice);

// The media folder of this process, chosen once from the executable's folder.
std::string MediaFolder();
// Replaces the choice, for programs (test programs) that live apart from the media they use.
void UseMediaFolder(const std::string& folder);
// The folder this process writes into, chosen once and created (mode 0700) when missing.
std::string WritableFolder();
// Where a file goes that cannot be written into WritableFolder() (a demo.log beside the program
// that is read-only, or a folder of that name): the user's state folder, created (mode 0700)
// when missing. WritableFolder() itself when that is the state folder already or there is none.
std::string StateFolder();

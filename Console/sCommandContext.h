#pragma once
// What console commands act on. Every pointer is not owned; a command whose objects are missing
// does nothing.
class CKDemo;
class CKConsole;
class CKMusic;
class CKTimer;
struct sSliceList;
class CKFxTimeLine;
class CKCamera;
struct sDemoLink;

struct sCommandContext {
    CKDemo* demo = nullptr;
    CKConsole* console = nullptr;
    CKMusic* music = nullptr;
    CKTimer* timer = nullptr;
    sSliceList* sliceList = nullptr;
    CKFxTimeLine* timeline = nullptr;
    CKCamera* camera = nullptr;
    // How "stat" reaches the demo; without it the demo cannot be asked.
    const sDemoLink* demoLink = nullptr;
    // Relative file names in lines are the author's and are taken in the working folder; the
    // demo's own start-up lines name its media, which lie beside the executable.
    bool mediaFileNames = false;
};

#pragma once
// The production: its set-up, its script and its frame, driven by the music position.
#include "Application/CKDemo.h"
#include "Application/KVTSceneTextures.h"
#include "Console/sDemoLink.h"
#include "Engine/CKD3DTexture.h"
#include "FX/CKFxCubeVolume.h"
#include "FX/CKFxDebris.h"
#include "FX/CKFxGraffiti.h"
#include "FX/CKFxGreeble.h"
#include "FX/CKFxLights.h"
#include "FX/CKFxLinePainter.h"
#include "FX/CKFxOverlay.h"
#include "FX/CKFxOverlayBlack.h"
#include "FX/CKFxOverlayLetterbox.h"
#include "FX/CKFxOverlayWhite.h"
#include "FX/CKFxParticleCloud.h"
#include "FX/CKFxParticleSystem.h"
#include "FX/CKFxPathFlower.h"
#include "FX/CKFxTextWriter2D.h"
#include "FX/CKFxTextWriter3D.h"
#include "FX/CKScreenImageBudget.h"
#include "Generic/CKArray.h"
#include "Timeline/sTimeLineLink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform {
class Surface;
}

class CKCamera;
class CKFontSet;
class CKFx;
class CKLiveReload;
class CKSyncMaster;

class CKKVTDemo : public CKDemo {
public:
    static constexpr std::int32_t kTempo = 183;
    // At 720 rows; larger back buffers scale it (GUIScale).
    static constexpr std::int32_t kStatisticsFontHeight = 18;
    // The statistics text: four lines of a label and a number, kept this far from the edges, with
    // this much room between a label and its number.
    static constexpr std::int32_t kStatisticsLines = 4;
    static constexpr std::int32_t kStatisticsMargin = 5;
    static constexpr std::int32_t kStatisticsGap = 8;
    struct sStatisticsLayout {
        struct sLine {
            std::int32_t labelX = 0;
            std::int32_t valueX = 0;
            std::int32_t y = 0;
        };
        sLine lines[kStatisticsLines];
        std::int32_t right = 0;
        // Below the last line.
        std::int32_t bottom = 0;
    };
    // The soundtrack's length: without its file the picture still plays in full, to silence.
    static constexpr float kFallbackMusicLength = 246.0f;
    // The title's tag.
    static constexpr const char16_t* kTitleTagFile = u"tags/kvt_demo2.bin";

    CKKVTDemo();
    ~CKKVTDemo() override;

    KResult Init(CKD3DWindow* window) override;
    KResult CreateTimeline() override;
    KResult Update() override;
    KResult Render() override;
    KResult OnLostDevice() override;
    KResult OnResetDevice(CKD3DWindow* window) override;
    KResult GetStats(CKWString* out, CKWString topic) override;
    KResult RunCommand(CKWString line) override;
    int OnMouseDown(int x, int y) override;
    int OnMouseUp(int x, int y) override;
    int OnMouseMove(int x, int y) override;
    int OnMouseWheel(int delta, int x, int y, int keys) override;
    int OnChar(int character) override;
    int OnKeyDown(int virtualKey) override;
    int OnKeyUp(int virtualKey) override;

    // Creates, configures and initialises every scene object on the window Init stored, and
    // loads their textures. E_OUTOFMEMORY at once when an object cannot be allocated.
    KResult CreateSceneObjects();

    // The parameter the level effect of the glow gets: the level tripled plus the pulse, at most 1.
    static float LevelParameter(float level, float pulse);
    // 50 times the mean of the spectrum, summed in index order in float.
    static float LevelOfSpectrum(const float* spectrum, std::int32_t count);

    // Where the statistics' labels ("avg", "cur", "cnt", "tme") and their numbers go on the back
    // buffer.
    sStatisticsLayout LayoutStatistics(const CKWString (&values)[kStatisticsLines]) const;
    // The statistics' numbers with their units: the average and the current frame rate, the
    // frames drawn and the seconds since the timer started.
    static void FormatStatistics(double average, double current, std::uint32_t frames,
                                 double seconds, CKWString (&values)[kStatisticsLines]);
    // The statistics' font height on this back buffer.
    std::int32_t StatisticsFontHeight() const;

    // The level sum per millisecond of frames, as the volume statistics show it.
    float AverageLevel() const;

    // Before Init: keep the authors' tools and the statistics text on (the run's --dev).
    void KeepDevelopmentMode(bool keep) { m_keepDevelopmentMode = keep; }
    // Whether camera splines changed and never saved are written out when the demo ends; off
    // for runs without a window, whose lines are the author's to save or not.
    void SetAutosave(bool autosave) { m_autosave = autosave; }

    // Development mode only: the watcher of the media folders and the reload of what changed.
    std::unique_ptr<CKLiveReload> m_liveReload;
    CKArray<CKFx*> m_activeEffects;
    CKCamera* m_sceneCamera = nullptr;
    CKFontSet* m_fontSet = nullptr;
    std::int32_t m_effectListIndex = -1;
    std::int32_t m_levelEffectPosition = -1;
    CKSyncMaster* m_syncMaster = nullptr;
    float m_frameInterval = 0.0f;
    float m_level = 0.0f;
    bool m_statisticsOverlay = true;
    float m_totalTime = 0.0f;
    float m_peakLevel = 0.0f;
    float m_levelSum = 0.0f;
    std::uint32_t m_frameCount = 0;

    // The frame's pulse and the level effect's parameter, kept for the statistics and checks.
    float m_pulse = 0.0f;
    float m_levelParameter = 0.0f;

private:
    // 60 degrees vertically at 16:9 whatever the back buffer, from 0.001 to 100.
    static KResult SetProjection(CKD3DWindow* window);
    bool InPanel(int y) const;
    void DrawStatistics();
    // Each active effect that keeps state between frames learns how long the sequence has kept
    // it on by t, so that its state is the one playing from the start reaches at t.
    void TellActiveTimes(float t);
    // The device drawing into the back buffer alone again, as it does between frames.
    void UnbindSceneTargets(const std::shared_ptr<Platform::Surface>& backBuffer);
    // Render targets 1 and up unbound: the passes after the scene draw into target 0 alone.
    void UnbindExtraTargets();
    // Each effect that was active before this frame's slices and is no longer hears of it.
    void TellSwitchedOff();
    // The active effects of the frame before, during Update only (kept to reuse its memory).
    std::vector<CKFx*> m_wereActive;
    // The keys that show and hide the console and the timeline view.
    static bool IsToolToggleKey(int virtualKey);

    bool m_keepDevelopmentMode = false;
    bool m_autosave = true;
    // Between the press of a toggle key and the press of another key or its own release: the
    // characters typed meanwhile are the toggle key's.
    bool m_toggleKeyHeld = false;
    sDemoLink m_demoLink;
    sTimeLineLink m_timeLineLink;
    // The current frame rate, recomputed every tenth of a second.
    double m_currentRate = 0.0;
    double m_rateSince = 0.0;
    std::uint32_t m_framesSinceRate = 0;

    // ---- Scene objects: made by CreateSceneObjects, switched and driven by the sequence ----
public:
    // The lights and every slice of the production, appended to the slice list in drawing
    // order; musicLength is the end of the slices that run to the end of the music.
    KResult CreateSequence(float musicLength);
    // The texture of the table of KVTSceneTextures.h, or null before it is loaded.
    CKD3DTexture* SceneTexture(std::int32_t index) const;
    // Leaves the scene objects of that name out of every frame drawn from now on; they are
    // still switched and updated as the sequence says, so the rest of the frame is the one
    // they would be drawn in. A name is a field's without "m_" ("titleTag", "greebleA"); one of
    // an array names all of it ("flowersA") or one element ("greetingsTags[30]"). False, and
    // nothing hidden, for a name no object has.
    bool HideSceneObjects(const std::string& name);
    bool IsHidden(const CKFx* object) const;
    // The field an object is known by to HideSceneObjects ("flowersA" for each of that array);
    // empty for none.
    std::string SceneObjectName(const CKFx* object);
    // When set, called as each part of a frame has been drawn: "clear", each scene object by its
    // name, "glow list" and "composite". A run that times the parts waits for each in it.
    std::function<void(const std::string& part)> m_afterPart;

    // The screen images the image overlays share (see CKFxOverlay), before them so that it
    // outlives every overlay. Three: no scene shows more image overlays at once, and a whole run
    // at 1280 x 720 stays within 300 MB resident with all three (each adds a picture-sized image,
    // 3.7 MB at that size, to the scenes with that many).
    CKScreenImageBudget m_screenImageBudget{3};
    std::unique_ptr<CKFxLights> m_lights;
    std::unique_ptr<CKFxGraffiti> m_titleTag;
    CKArray<std::unique_ptr<CKFxGraffiti>> m_greetingsTags;
    CKArray<std::unique_ptr<CKFxPathFlower>> m_flowersA;
    CKArray<std::unique_ptr<CKFxPathFlower>> m_flowersB;
    CKArray<std::unique_ptr<CKFxPathFlower>> m_flowersC;
    CKArray<std::unique_ptr<CKFxLinePainter>> m_linesA;
    CKArray<std::unique_ptr<CKFxLinePainter>> m_linesB;
    std::unique_ptr<CKFxParticleSystem> m_particlesA;
    std::unique_ptr<CKFxParticleSystem> m_particlesB;
    std::unique_ptr<CKFxParticleCloud> m_particleCloudA;
    std::unique_ptr<CKFxParticleCloud> m_particleCloudB;
    std::unique_ptr<CKFxOverlay> m_fibreOverlay1;
    std::unique_ptr<CKFxOverlay> m_fibreOverlay2;
    std::unique_ptr<CKFxOverlay> m_fibreOverlay3;
    std::unique_ptr<CKFxOverlay> m_grungeOverlay0;
    std::unique_ptr<CKFxOverlay> m_grungeOverlay1;
    std::unique_ptr<CKFxOverlay> m_grungeOverlay2;
    std::unique_ptr<CKFxOverlay> m_cityOverlay;
    std::unique_ptr<CKFxOverlay> m_alienOverlay;
    std::unique_ptr<CKFxOverlayWhite> m_whiteOverlay;
    std::unique_ptr<CKFxOverlayBlack> m_blackOverlayA;
    std::unique_ptr<CKFxOverlayBlack> m_blackOverlayB;
    std::unique_ptr<CKFxOverlayLetterbox> m_letterbox;
    std::unique_ptr<CKFxDebris> m_debris;
    std::unique_ptr<CKFxGreeble> m_greebleA;
    std::unique_ptr<CKFxGreeble> m_greebleB;
    std::unique_ptr<CKFxCubeVolume> m_cubeVolumeA;
    std::unique_ptr<CKFxCubeVolume> m_cubeVolumeB;
    std::unique_ptr<CKFxTextWriter2D> m_textWriter2DA;
    std::unique_ptr<CKFxTextWriter2D> m_textWriter2DB;
    std::unique_ptr<CKFxTextWriter3D> m_textWriter3D;
    std::unique_ptr<CKD3DTexture> m_textures[kSceneTextureCount];
    // Where the sequence sits in the slice list, so that new objects can be given theirs.
    std::int32_t m_sequenceFirst = 0;
    std::int32_t m_sequenceCount = 0;
    float m_sequenceLength = 0.0f;

private:
    KResult MakeSceneObjects(CKD3DWindow* window);
    KResult LoadSceneTexture(CKD3DWindow* window, std::int32_t index);
    KResult CreateFlowers(CKD3DWindow* window);
    KResult CreateLines(CKD3DWindow* window);
    KResult CreateOverlays(CKD3DWindow* window);
    KResult CreateGeometry(CKD3DWindow* window);
    // Every scene object that exists, in field order (for the device's lost/reset cycle).
    template <typename Visit>
    void ForEachSceneObject(Visit&& visit);
    // The same, each with its field's name and its index in an array (-1 for a single object).
    template <typename Visit>
    void ForEachNamedSceneObject(Visit&& visit);
    // The objects the hidden names stand for.
    void ResolveHiddenObjects();
    std::vector<std::string> m_hiddenNames;
    std::vector<const CKFx*> m_hiddenObjects;
    std::int32_t SequenceBeatsPerMinute() const;
    // Appends the sequence's slices to `list`.
    void AppendSequence(sSliceList* list, float musicLength);
    // Puts the sequence into the slice list at position `at`.
    void InsertSequence(std::int32_t at, float musicLength);
    // Before the objects are replaced: takes their slices out of the slice list (the ones after
    // them, the camera splines, move up) and forgets the active objects.
    bool DropSequence();
};

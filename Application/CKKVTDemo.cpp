/*
 * Runs a music-driven production: it builds the engine objects, loads the timeline, and then
 * updates and draws one frame after another. Init comes first, because CreateTimeline uses the
 * camera, command context and timeline it makes. Update takes its time from the music, derives a
 * level and a beat pulse, applies the slices and gathers the active effects into a list. Render
 * draws that list, runs the post-processing chain over the result and lays the development tools
 * on top. Input handlers feed the timeline and console in development mode, and link tables let
 * those two call back into the demo.
 */
#include "Application/CKKVTDemo.h"

#include "Application/CKLiveReload.h"
#include "Application/CKMusic.h"
#include "Application/sDisplaySettings.h"
#include "Console/CKConsole.h"
#include "Console/CommandInterpreter.h"
#include "Console/GUIText.h"
#include "Console/sCommandContext.h"
#include "Engine/CKCamera.h"
#include "Engine/CKD3DWindow.h"
#include "Engine/CKFont.h"
#include "Engine/CKFontSet.h"
#include "Engine/PostProcessing/CKPostProcessing.h"
#include "Generic/CKLogFile.h"
#include "Generic/CKSyncMaster.h"
#include "Generic/CKTimer.h"
#include "Generic/FilePath.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/MatrixMath.h"
#include "Platform/GL/Surface.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/Sprite.h"
#include "Timeline/CKFxTimeLine.h"
#include "Timeline/sSliceList.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr float kFieldOfView = 1.0471975803375244f; // 60 degrees
constexpr float kAspect = 1.7777777910232544f;      // 16:9 whatever the back buffer
constexpr float kNearPlane = 0.001f;
constexpr float kFarPlane = 100.0f;
// The glow's effect list: four effects of the file table, then the one that follows the level.
constexpr std::int32_t kEffectList[] = {6, 10, 11, 15};
constexpr std::int32_t kLevelEffect = 0;
constexpr std::uint8_t kConsoleToggleKey = 0xDC;
constexpr std::uint8_t kTabKey = 0x09;
constexpr std::uint8_t kEditKey = 0x45;  // E
constexpr std::uint8_t kPauseKey = 0x50; // P

// CreateTimeline runs these in order through RunCommand, the same route a typed command takes.
const char16_t* const kStartupCommands[] = {u"timeline load data/camera.dat", u"timeline add set 0",
                                            u"timeline add set 1", u"timeline add set 2",
                                            u"timeline add set 3"};

// Takes the pointer by reference so that it is null afterwards; a repeated call then deletes null
// and does nothing. Init relies on this to replace objects when it runs a second time.
template <typename T>
void Destroy(T*& object) {
    delete object;
    object = nullptr;
}

// The Link functions are plain functions, so their addresses fit the two tables filled in the
// constructor. The console and the timeline receive those tables in Init.
KResult LinkRunCommand(CKDemo* demo, const CKWString& line) {
    return demo->RunCommand(line);
}

KResult LinkGetStats(CKDemo* demo, CKWString* out, const CKWString& topic) {
    return demo->GetStats(out, topic);
}

std::int32_t LinkPlayMode(CKDemo* demo) {
    return demo->m_playMode;
}

KResult LinkSeekMusic(CKDemo* demo, float seconds) {
    // Without music there is nothing to seek, and the caller gets an error code instead of a
    // silent success.
    return demo->m_music ? demo->m_music->Seek(seconds) : E_POINTER;
}

std::int32_t LinkBeatsPerMinute(CKDemo* demo) {
    return demo->m_timer ? demo->m_timer->GetBeatsPerMinute() : 0;
}

void LinkSay(CKDemo* demo, const CKWString& line) {
    if (demo->m_console) {
        demo->m_console->PrintLine(line);
    }
}

constexpr std::uint32_t kStatisticsColour = 0xFFFFFFFFu;
constexpr std::uint32_t kStatisticsPlate = 0xA0000000u;
const char16_t* const kStatisticsLabels[CKKVTDemo::kStatisticsLines] = {u"avg", u"cur", u"cnt",
                                                                        u"tme"};

// Live reload exists in development mode alone; without it the console says so.
CKLiveReload* LiveReloadOrSay(CKDemo* demo) {
    // The cast holds because these functions are put into the link table by CKKVTDemo's own
    // constructor. The demo passed in must therefore be of this class.
    CKKVTDemo* kvt = static_cast<CKKVTDemo*>(demo);
    if (!kvt->m_liveReload && kvt->m_console) {
        kvt->m_console->PrintLine(
            CKWString(u"-- Live reload works in development mode only (kvt --dev)."));
    }
    // The demo keeps ownership; the caller must not delete the result and has to expect null.
    return kvt->m_liveReload.get();
}

KResult LinkReloadMedia(CKDemo* demo) {
    // A missing reloader still ends in S_OK, because LiveReloadOrSay has already printed the
    // reason.
    if (CKLiveReload* reload = LiveReloadOrSay(demo)) {
        reload->ReloadAll();
    }
    return S_OK;
}

KResult LinkWatchMedia(CKDemo* demo, bool on) {
    if (CKLiveReload* reload = LiveReloadOrSay(demo)) {
        reload->SetWatching(on);
    }
    return S_OK;
}

double SecondsSinceStart(const CKTimer& timer) {
    // Converted to double before dividing, so fractions of a second survive: 150 ticks at 100 a
    // second give 1.5.
    return static_cast<double>(timer.GetLastReading() - timer.GetStartReading()) /
           timer.GetTicksPerSecond();
}

} // namespace

// Only the tables are filled here. Init passes their addresses on, so the tables must stay where
// they are while the console and timeline use them.
CKKVTDemo::CKKVTDemo() {
    m_demoLink.runCommand = &LinkRunCommand;
    m_demoLink.getStats = &LinkGetStats;
    m_demoLink.reloadMedia = &LinkReloadMedia;
    m_demoLink.watchMedia = &LinkWatchMedia;
    m_timeLineLink.playMode = &LinkPlayMode;
    m_timeLineLink.seekMusic = &LinkSeekMusic;
    m_timeLineLink.say = &LinkSay;
    m_timeLineLink.beatsPerMinute = &LinkBeatsPerMinute;
}

CKKVTDemo::~CKKVTDemo() {
    // An author's camera edits that were never saved are kept before anything is released.
    if (m_timeLine && m_autosave) {
        m_timeLine->saveUnsavedCameraSplines();
    }
    // The reloader was built from this demo, so it goes before the objects the demo holds.
    m_liveReload.reset();
    Destroy(m_sceneCamera);
    Destroy(m_fontSet);
    Destroy(m_syncMaster);
    m_activeEffects.RemoveAll();
    // The console and the timeline view hold the font set and the camera without owning them;
    // the base releases them next, and they must not draw or be called in between.
    if (m_console) {
        m_console->SetFontCache(nullptr);
    }
    if (m_commandContext) {
        m_commandContext->camera = nullptr;
    }
}

// Averages the spectrum and scales it by 50. The factor 0.0009765625 is 1/1024, so the mean is
// true for a count of kSpectrumValues, while a shorter count would give a lower level. For 1024
// values of 0.01 the sum is 10.24, the mean 0.01 and the level 0.5. A count of zero gives 0, and
// the pointer must be valid for count values.
float CKKVTDemo::LevelOfSpectrum(const float* spectrum, std::int32_t count) {
    float sum = 0.0f;
    for (std::int32_t i = 0; i < count; ++i) {
        sum += spectrum[i];
    }
    const float mean = sum * 0.0009765625f;
    return mean * 50.0f;
}

// The upper end is capped at 1 and the lower end is left open. Level 0.2 with pulse 0.1 gives 0.7;
// level 0.5 alone would give 1.5 and is cut to 1.
float CKKVTDemo::LevelParameter(float level, float pulse) {
    return std::min(3.0f * level + pulse, 1.0f);
}

// Builds what needs a window and device. CreateServices should have run before, since the command
// context copies the music, timer and slice list pointers it made. An early return leaves the
// finished objects in their members for the destructors or for a repeated Init.
KResult CKKVTDemo::Init(CKD3DWindow* window) {
    m_developmentMode = 0;
    m_statisticsOverlay = false;
    // The base class starts with development mode on, and the lines above switch it off.
    // m_keepDevelopmentMode therefore has to be set before Init to have an effect.
    if (m_keepDevelopmentMode) {
        m_developmentMode = 1;
        m_statisticsOverlay = true;
    }
    m_window = window;
    if (!window || !window->m_device) {
        return E_POINTER;
    }

    // The chain has to exist before the effect list is built at the end of Init.
    if (Failed(window->CreatePostProcessing())) {
        return E_OUTOFMEMORY;
    }

    Destroy(m_syncMaster);
    m_syncMaster = new (std::nothrow) CKSyncMaster();
    if (!m_syncMaster) {
        return E_OUTOFMEMORY;
    }
    m_syncMaster->loadBeatInfoFromFile();

    if (m_timer) {
        m_timer->SetBeatsPerMinute(kTempo);
    }

    const KResult projected = SetProjection(window);
    if (Failed(projected)) {
        return projected;
    }

    Destroy(m_timeLine);
    m_timeLine = new (std::nothrow) CKFxTimeLine();
    if (!m_timeLine) {
        return E_OUTOFMEMORY;
    }
    // Demo and link are set before the timeline's own Init, so it can already find them there.
    m_timeLine->SetDemo(this);
    m_timeLine->SetTimeLineLink(&m_timeLineLink);
    m_timeLine->Init(window);
    Destroy(m_console);
    m_console = new (std::nothrow) CKConsole();
    if (!m_console) {
        return E_OUTOFMEMORY;
    }
    m_console->SetDemo(this);
    m_console->Init(window);
    m_console->SetDemoLink(&m_demoLink);

    // CreateServices normally makes the context; this covers a run in which it did not.
    if (!m_commandContext) {
        m_commandContext = new (std::nothrow) sCommandContext();
        if (!m_commandContext) {
            return E_OUTOFMEMORY;
        }
    }
    // Filled again on each Init, because the console and timeline above are new objects and the
    // old pointers would refer to deleted ones.
    m_commandContext->demo = this;
    m_commandContext->console = m_console;
    m_commandContext->music = m_music;
    m_commandContext->timer = m_timer;
    m_commandContext->sliceList = m_sliceList;
    m_commandContext->timeline = m_timeLine;
    m_commandContext->demoLink = &m_demoLink;

    // A second Init keeps the camera: the camera splines already loaded write into its fields.
    if (!m_sceneCamera) {
        m_sceneCamera = new (std::nothrow) CKCamera();
        if (!m_sceneCamera) {
            return E_OUTOFMEMORY;
        }
    }
    m_sceneCamera->Init(window);
    m_commandContext->camera = m_sceneCamera;

    Destroy(m_fontSet);
    m_fontSet = new (std::nothrow) CKFontSet(window);
    if (!m_fontSet) {
        return E_OUTOFMEMORY;
    }
    // Render draws the timeline view and the console in development mode alone, so other runs
    // leave them without fonts. The statistics overlay uses m_fontSet directly.
    if (m_developmentMode) {
        m_timeLine->m_fontCache = m_fontSet;
        m_console->SetFontCache(m_fontSet);
    }

    // Running out of memory ends Init, while other failures from the scene objects let it carry
    // on.
    if (CreateSceneObjects() == E_OUTOFMEMORY) {
        return E_OUTOFMEMORY;
    }

    // An author's run takes saved media while it plays; any other run watches nothing.
    m_liveReload.reset();
    if (m_developmentMode) {
        m_liveReload.reset(new (std::nothrow) CKLiveReload(*this));
        // If the allocation fails the run goes on without live reload; it is a convenience and no
        // reason to stop.
        if (m_liveReload) {
            m_liveReload->SetWatching(true);
        }
    }

    KPostProcessing::CKPostProcessing* chain = window->m_postProcessing;
    if (chain) {
        // The list index and the position of the level effect are kept because Update needs both
        // to find that effect's instance again. The order of the calls is the order in the list:
        // 6, 10, 11, 15, then 0.
        m_effectListIndex = chain->BeginEffectList();
        for (std::int32_t effect : kEffectList) {
            chain->AddEffectToList(effect);
        }
        m_levelEffectPosition = chain->AddEffectToList(kLevelEffect);
        chain->EndEffectList();
    }
    return S_OK;
}

// Loads music, sequence and startup commands, and starts playback last. It expects Init to have
// succeeded, because the camera and the command context come from there.
KResult CKKVTDemo::CreateTimeline() {
    if (m_music) {
        m_music->InitDevice(m_windowHandle);
        // Set before GetLength is first asked, since both the timeline and the sequence take their
        // length from it.
        m_music->SetFallbackLength(kFallbackMusicLength);
        m_music->Load();
        m_music->SetVolume(g_displaySettings.mute ? 0 : 100);
        if (m_timeLine) {
            m_timeLine->SetLength(m_music->GetLength());
        }
    }
    m_freeCamera = m_sceneCamera;
    // Without a music object the sequence still gets a length, the same fallback that is handed to
    // the music above.
    CreateSequence(m_music ? m_music->GetLength() : kFallbackMusicLength);
    if (m_timeLine) {
        m_timeLine->SetSliceList(m_sliceList);
    }
    // The script's own lines name the production's media, beside the executable.
    if (m_commandContext) {
        // Raised around the startup commands and lowered right after them, so commands typed later
        // are read with the flag off.
        m_commandContext->mediaFileNames = true;
    }
    for (const char16_t* command : kStartupCommands) {
        // The result is dropped: a command that fails does not keep the others or the run from
        // starting.
        RunCommand(CKWString(command));
    }
    if (m_commandContext) {
        m_commandContext->mediaFileNames = false;
    }
    // A run that may write the autosave at its end tells first of the one an earlier run left.
    if (m_autosave) {
        const CKWString notice =
            CKFxTimeLine::AutosaveNotice(CKFxTimeLine::AutosavePath().ToUtf8(),
                                         ResolveMediaPath(CKWString(CKLiveReload::kCameraFile)));
        if (!notice.IsEmpty()) {
            // The notice goes to the console and to the log, so it can be found in either place.
            LinkSay(this, notice);
            KVT_LOG_NOTICE(u"CKKVTDemo::CreateTimeline", notice.c_str());
        }
    }
    if (m_music) {
        // Playback begins after the loading above, so no music passes while files are read.
        m_music->Play();
    }
    if (m_timer) {
        m_timer->Restart();
        // The result is thrown away on purpose. The reading makes the first interval in Update
        // count from here and leave out the loading time.
        m_timer->FrameDeltaMs();
    }
    return S_OK;
}

// The order matters throughout: time and levels first, then slices, then the camera, then the
// effects that read them. It returns E_ABORT when the music has ended and looping is off,
// otherwise S_OK.
KResult CKKVTDemo::Update() {
    // Between two frames: files saved since the last one replace what they were loaded into.
    if (m_liveReload) {
        m_liveReload->Poll();
    }
    // The music position is the clock of the scene, so a seek or a pause moves or stops the
    // timeline with it. Without music the time stays at 0.
    const float t = m_music ? m_music->GetPosition() : 0.0f;
    if (m_timer) {
        // This interval comes from the timer and not from the music, so the camera can still fly
        // while the music is paused.
        m_frameInterval = static_cast<float>(m_timer->FrameDeltaMs());
        m_timer->SetCurrentTime(t);
    }
    // An open console keeps the mouse from turning the camera. UpdateMouseLook also copies the key
    // table, so outside development mode the flight keys are not refreshed from here.
    if (m_developmentMode && !(m_console && m_console->IsVisible())) {
        UpdateMouseLook();
    }
    if (m_spectrum && m_music) {
        m_music->GetSpectrum(m_spectrum);
    }
    m_level = m_spectrum ? LevelOfSpectrum(m_spectrum, kSpectrumValues) : 0.0f;

    // Cleared first, so a frame without a sync master or a beat does not keep the last pulse.
    m_pulse = 0.0f;
    if (m_syncMaster) {
        // The beat is looked up slightly ahead of the music: at t = 10 the question is asked for
        // 10.04.
        const float lookAhead = static_cast<float>(static_cast<double>(t) + 0.04f);
        m_syncMaster->checkBeat(&m_pulse, lookAhead, 0.08f);
    }
    const int* channels = m_music ? m_music->GetChannelVolumes() : nullptr;

    if (m_developmentMode) {
        if (m_timeLine) {
            m_timeLine->Update(m_window, m_level, m_spectrum, channels, m_pulse, m_frameInterval,
                               t);
        }
        if (m_console) {
            m_console->Update(m_window, m_level, m_spectrum, channels, m_pulse, m_frameInterval, t);
        }
    }

    if (m_sliceList) {
        applySlices(m_sliceList, t);
        // The old list has to be copied before collectActiveEffects fills it anew, because
        // TellSwitchedOff compares the two. The slices are applied before either step, so the
        // effects later read this frame's values.
        m_wereActive.assign(m_activeEffects.begin(), m_activeEffects.end());
        collectActiveEffects(&m_activeEffects, m_sliceList, t);
        TellSwitchedOff();
        TellActiveTimes(t);
    }
    if (m_developmentMode && m_timeLine) {
        // Placed after applySlices and before the camera and effect updates, so whatever it sets
        // stands for this frame.
        m_timeLine->holdTargetsOnKeys();
    }

    m_freeCamera = m_sceneCamera;
    // Runs ahead of the effects so that they find this frame's view matrix in the window and on
    // the device. It also turns the position and angles the slices wrote into the camera's basis.
    UpdateFreeCamera(m_frameInterval);

    for (std::int32_t i = 0; i < m_activeEffects.GetCount(); ++i) {
        m_activeEffects[i]->Update(m_window, m_level, m_spectrum, channels, m_pulse,
                                   m_frameInterval, t);
    }
    // Has to follow the loop above: greebleB may have updated its own phase there, and this
    // replaces it so that both stay in step.
    if (m_greebleA && m_greebleB) {
        m_greebleB->m_phase = m_greebleA->m_phase;
    }

    m_levelParameter = LevelParameter(m_level, m_pulse);
    if (m_window && m_window->m_postProcessing) {
        // The two numbers were stored by Init. The instance may be missing, in which case the
        // level has no effect on the chain.
        KPostProcessing::sPostProcessInstance* instance =
            m_window->m_postProcessing->GetInstance(m_effectListIndex, m_levelEffectPosition);
        if (instance) {
            instance->parameterValues[0][0] = m_levelParameter;
            instance->parameterValues[0][1] = 0.0f;
            instance->parameterValues[0][2] = 0.0f;
            instance->parameterValues[0][3] = 0.0f;
        }
    }

    m_peakLevel = std::max(m_peakLevel, m_level);
    m_levelSum += m_level;
    m_totalTime += m_frameInterval;

    // Tested after the effects were updated. With looping on, the music goes back to the start and
    // the run continues; otherwise E_ABORT ends it. A demo without music does not end from here.
    if (m_music && t >= m_music->GetLength()) {
        if (g_displaySettings.loop) {
            m_music->Seek(0.0f);
            return S_OK;
        }
        return E_ABORT;
    }
    return S_OK;
}

// Puts the back buffer into slot 0 and empties the higher slots. The window and its device must
// exist; Render checks both before calling.
void CKKVTDemo::UnbindSceneTargets(const std::shared_ptr<Platform::Surface>& backBuffer) {
    m_window->m_device->SetRenderTarget(0, backBuffer);
    UnbindExtraTargets();
}

void CKKVTDemo::UnbindExtraTargets() {
    // Starts at 1, since slot 0 belongs to the caller. With three targets per pass, slots 1 and 2
    // are emptied.
    for (std::int32_t i = 1; i < m_window->m_targetsPerPass; ++i) {
        m_window->m_device->SetRenderTarget(static_cast<std::uint32_t>(i), nullptr);
    }
}

void CKKVTDemo::TellActiveTimes(float t) {
    for (CKFx* effect : m_activeEffects) {
        // The time is worked out just for effects that say they keep state; the others are passed
        // over.
        if (effect->KeepsState()) {
            effect->SetActiveTime(activeTimeOf(m_sliceList, effect, t));
        }
    }
}

void CKKVTDemo::TellSwitchedOff() {
    for (CKFx* effect : m_wereActive) {
        // An effect that was in last frame's list and is missing from the new one is told once,
        // because the next frame's copy no longer contains it.
        if (std::find(m_activeEffects.begin(), m_activeEffects.end(), effect) ==
            m_activeEffects.end()) {
            effect->OnSwitchedOff();
        }
    }
}

// Draws the scene, then the glow list, then the composite with the tools on top. The first
// BeginScene and EndScene pair holds the effects, the second what goes to the back buffer.
KResult CKKVTDemo::Render() {
    if (!m_window || !m_window->m_device) {
        return S_OK;
    }
    Platform::Device& device = *m_window->m_device;
    KPostProcessing::CKPostProcessing* chain = m_window->m_postProcessing;
    // The back buffer's colour is cleared only when the composite will not draw all of it over.
    const bool covered = chain && chain->CoversBackBuffer();
    device.Clear(0, nullptr,
                 covered ? Platform::ClearFlag::ZBuffer
                         : Platform::ClearFlag::Target | Platform::ClearFlag::ZBuffer,
                 0, 1.0f, 0);
    std::shared_ptr<Platform::Surface> target;
    // Remembers the back buffer, because the effects and the chain bind targets of their own; it
    // is bound again before the composite.
    device.GetRenderTarget(0, target);
    if (chain) {
        // Clearing the scene targets may leave them bound, so the back buffer is put back straight
        // after.
        chain->ClearSceneTargets(m_window);
        UnbindSceneTargets(target);
    }
    // Reports the end of each named part to an optional hook; without one it does nothing.
    const auto after = [this](const std::string& part) {
        if (m_afterPart) {
            m_afterPart(part);
        }
    };
    after("clear");

    // Found again every frame: the objects may have been made anew since they were hidden.
    if (!m_hiddenNames.empty()) {
        ResolveHiddenObjects();
    }
    device.BeginScene();
    for (std::int32_t i = 0; i < m_activeEffects.GetCount(); ++i) {
        if (!IsHidden(m_activeEffects[i])) {
            m_activeEffects[i]->Render(m_window);
            // Finding a name walks through the scene objects, so that cost is paid only when the
            // hook is set.
            if (m_afterPart) {
                after(SceneObjectName(m_activeEffects[i]));
            }
        }
    }
    device.EndScene();

    if (chain) {
        // Turns 0 into 1 and 1 into 0, once a frame. It has to stand between the drawing of the
        // scene and Process, which both work with these slots.
        for (auto& slot : chain->m_renderTargetChains) {
            slot.current = 1 - slot.current;
        }
        // Slots an effect left bound would otherwise still be outputs while the chain does its
        // passes.
        UnbindExtraTargets();
        chain->Process(m_window, m_effectListIndex);
        after("glow list");
        if (target) {
            device.SetRenderTarget(0, target);
        }
    }
    target.reset();

    device.BeginScene();
    if (chain) {
        chain->Render(m_window);
    }
    // Drawn after the composite, so the glow does not touch the tools and the scene does not cover
    // them.
    if (m_developmentMode) {
        if (m_timeLine) {
            m_timeLine->Render(m_window);
        }
        if (m_console) {
            m_console->Render(m_window);
        }
    }
    if (m_statisticsOverlay) {
        DrawStatistics();
    }
    device.EndScene();
    after("composite");
    device.Present();
    // Counted after the frame was shown, so the overlay reports the frames finished before the one
    // it is drawn in. A call that returned early for want of a device does not count.
    ++m_frameCount;
    return S_OK;
}

void CKKVTDemo::DrawStatistics() {
    if (!m_timer || !m_fontSet) {
        return;
    }
    const double seconds = SecondsSinceStart(*m_timer);
    ++m_framesSinceRate;
    // The current rate is renewed after more than 0.1 s, which keeps the number readable. Seven
    // frames in 0.11 s give about 63.6, and the count then starts again.
    if (seconds - m_rateSince > 0.1) {
        m_currentRate = static_cast<double>(m_framesSinceRate) / (seconds - m_rateSince);
        m_rateSince = seconds;
        m_framesSinceRate = 0;
    }
    // The average covers the time since the timer's start reading: 600 frames in 10 s give 60. At
    // zero seconds it is 0, which avoids a division by zero.
    const double average = seconds > 0.0 ? static_cast<double>(m_frameCount) / seconds : 0.0;
    CKWString values[kStatisticsLines];
    FormatStatistics(average, m_currentRate, m_frameCount, seconds, values);
    const sStatisticsLayout layout = LayoutStatistics(values);
    const std::int32_t height = StatisticsFontHeight();
    // White text over a bright scene is lost: a dark plate goes under it.
    if (m_window && m_window->m_device) {
        // The plate reaches one margin beyond the text to the left, right and bottom, and starts
        // at the top edge of the window.
        const float x0 = static_cast<float>(layout.lines[0].labelX - kStatisticsMargin);
        const float x1 = static_cast<float>(layout.right + kStatisticsMargin);
        const float y1 = static_cast<float>(layout.bottom + kStatisticsMargin);
        const Platform::SpriteVertex corners[4] = {{x0, 0.0f, 0.0f, 1.0f, kStatisticsPlate, 0, 0},
                                                   {x1, 0.0f, 0.0f, 1.0f, kStatisticsPlate, 0, 0},
                                                   {x0, y1, 0.0f, 1.0f, kStatisticsPlate, 0, 0},
                                                   {x1, y1, 0.0f, 1.0f, kStatisticsPlate, 0, 0}};
        // Two triangles of three corners, 0-1-2 and 1-3-2, wound the same way and sharing the
        // diagonal from top right to bottom left.
        const Platform::SpriteVertex plate[6] = {corners[0], corners[1], corners[2],
                                                 corners[1], corners[3], corners[2]};
        Platform::DrawSpriteQuads(*m_window->m_device, nullptr, plate, 6, true);
    }
    for (std::int32_t i = 0; i < kStatisticsLines; ++i) {
        const sStatisticsLayout::sLine& line = layout.lines[i];
        DrawGUIText(m_fontSet, height, nullptr, kStatisticsLabels[i], -1,
                    static_cast<float>(line.labelX), static_cast<float>(line.y), kStatisticsColour);
        DrawGUIText(m_fontSet, height, nullptr, values[i].c_str(), values[i].GetLength(),
                    static_cast<float>(line.valueX), static_cast<float>(line.y), kStatisticsColour);
    }
}

void CKKVTDemo::FormatStatistics(double average, double current, std::uint32_t frames,
                                 double seconds, CKWString (&values)[kStatisticsLines]) {
    // The order must match kStatisticsLabels, since DrawStatistics pairs the two arrays by index.
    values[0].Format(u"%f fps", average);
    values[1].Format(u"%f fps", current);
    values[2].Format(u"%u frames", frames);
    values[3].Format(u"%f s", seconds);
}

std::int32_t CKKVTDemo::StatisticsFontHeight() const {
    // Without a window the scale is asked for a height of 0. Layout and drawing both take the
    // height from here, so measured and drawn text agree.
    return GUIFontHeight(kStatisticsFontHeight, GUIScale(m_window ? m_window->m_height : 0));
}

CKKVTDemo::sStatisticsLayout
CKKVTDemo::LayoutStatistics(const CKWString (&values)[kStatisticsLines]) const {
    // A small table against the top right corner: the labels in one column, the numbers
    // right-aligned in the next, everything inside the picture.
    const std::int32_t height = StatisticsFontHeight();
    // The first loop finds the widest label and value, since both columns must be known before a
    // line can be placed.
    std::int32_t labelWidth = 0;
    std::int32_t valueWidth = 0;
    std::int32_t widths[kStatisticsLines];
    for (std::int32_t i = 0; i < kStatisticsLines; ++i) {
        labelWidth =
            std::max(labelWidth, GUITextWidth(m_fontSet, height, kStatisticsLabels[i], -1));
        widths[i] = GUITextWidth(m_fontSet, height, values[i].c_str(), values[i].GetLength());
        valueWidth = std::max(valueWidth, widths[i]);
    }
    // The spacing is at least the font height, so lines do not overlap if the font reports less.
    const std::int32_t lineHeight = std::max(GUILineHeight(m_fontSet, height), height);
    const std::int32_t width = m_window ? m_window->m_width : 0;
    const std::int32_t right = width - kStatisticsMargin;
    // Suppose a margin of 8, a gap of 10, labels 30 wide and values up to 100 wide in a window of
    // 1280. Then right is 1272 and left is 1272 - 100 - 10 - 30 = 1132. The maximum keeps the
    // table from starting left of the margin in a narrow window.
    const std::int32_t left =
        std::max(kStatisticsMargin, right - valueWidth - kStatisticsGap - labelWidth);
    sStatisticsLayout layout;
    for (std::int32_t i = 0; i < kStatisticsLines; ++i) {
        layout.lines[i].labelX = left;
        // Right-aligns the number: in the example above a value 80 wide starts at 1192. The first
        // term, 1172 there, keeps a value from running into its label when space is short.
        layout.lines[i].valueX = std::max(left + labelWidth + kStatisticsGap, right - widths[i]);
        layout.lines[i].y = kStatisticsMargin + i * lineHeight;
    }
    layout.right = right;
    layout.bottom = kStatisticsMargin + kStatisticsLines * lineHeight;
    return layout;
}

// Our device loses its render targets, dynamic buffers, state blocks and states in a reset, so
// the objects that hold them let go while the device is lost and make them again after the
// reset; without that the loop would reset a device whose frames then draw nothing.
template <typename Visit>
void CKKVTDemo::ForEachSceneObject(Visit&& visit) {
    // Drops name and index for callers that need just the object, so there is a single list of
    // scene objects to maintain.
    ForEachNamedSceneObject([&](const char*, std::int32_t, CKFx& object) { visit(object); });
}

template <typename Visit>
void CKKVTDemo::ForEachNamedSceneObject(Visit&& visit) {
    // A single object is reported with index -1, which tells NameMatches that it has no place in
    // an array. Objects that were not created are skipped.
    auto one = [&](const char* name, auto& object) {
        if (object) {
            visit(name, -1, *object);
        }
    };
    auto array = [&](const char* name, auto& list) {
        for (std::int32_t i = 0; i < list.GetCount(); ++i) {
            // Empty entries are skipped without renumbering, so an index in a name still means the
            // position in the array.
            if (list[i]) {
                visit(name, i, *list[i]);
            }
        }
    };
    // A new scene object has to be added here, or it gets no lost and reset calls and cannot be
    // hidden or reported by name. The text is what HideSceneObjects compares with.
    one("lights", m_lights);
    one("titleTag", m_titleTag);
    array("greetingsTags", m_greetingsTags);
    array("flowersA", m_flowersA);
    array("flowersB", m_flowersB);
    array("flowersC", m_flowersC);
    array("linesA", m_linesA);
    array("linesB", m_linesB);
    one("particlesA", m_particlesA);
    one("particlesB", m_particlesB);
    one("particleCloudA", m_particleCloudA);
    one("particleCloudB", m_particleCloudB);
    one("fibreOverlay1", m_fibreOverlay1);
    one("fibreOverlay2", m_fibreOverlay2);
    one("fibreOverlay3", m_fibreOverlay3);
    one("grungeOverlay0", m_grungeOverlay0);
    one("grungeOverlay1", m_grungeOverlay1);
    one("grungeOverlay2", m_grungeOverlay2);
    one("cityOverlay", m_cityOverlay);
    one("alienOverlay", m_alienOverlay);
    one("whiteOverlay", m_whiteOverlay);
    one("blackOverlayA", m_blackOverlayA);
    one("blackOverlayB", m_blackOverlayB);
    one("letterbox", m_letterbox);
    one("debris", m_debris);
    one("greebleA", m_greebleA);
    one("greebleB", m_greebleB);
    one("cubeVolumeA", m_cubeVolumeA);
    one("cubeVolumeB", m_cubeVolumeB);
    one("textWriter2DA", m_textWriter2DA);
    one("textWriter2DB", m_textWriter2DB);
    one("textWriter3D", m_textWriter3D);
}

namespace {

// "name" or "name[index]" against an object's field name and index in its array.
bool NameMatches(const std::string& wanted, const char* name, std::int32_t index) {
    // A bare array name matches the whole array: "flowersA" fits each of its entries,
    // "flowersA[2]" just the third. "lights[0]" fits nothing, because a single object has index
    // -1.
    if (wanted == name) {
        return true;
    }
    return index >= 0 && wanted == std::string(name) + "[" + std::to_string(index) + "]";
}

} // namespace

// Accepts a name if some existing object matches it, so it must be called after the scene objects
// were made. False means that nothing matched and nothing was stored.
bool CKKVTDemo::HideSceneObjects(const std::string& name) {
    bool found = false;
    ForEachNamedSceneObject([&](const char* field, std::int32_t index, CKFx&) {
        found = found || NameMatches(name, field, index);
    });
    if (!found) {
        return false;
    }
    // The name is kept and not the object's address, so hiding survives objects being made anew. A
    // name given twice does no more than the first time.
    m_hiddenNames.push_back(name);
    return true;
}

// Gives the field name without an index, so the entries of one array share a name. An object that
// is not in the list gives an empty string.
std::string CKKVTDemo::SceneObjectName(const CKFx* object) {
    std::string found;
    ForEachNamedSceneObject([&](const char* field, std::int32_t, CKFx& candidate) {
        if (&candidate == object) {
            found = field;
        }
    });
    return found;
}

void CKKVTDemo::ResolveHiddenObjects() {
    m_hiddenObjects.clear();
    ForEachNamedSceneObject([&](const char* field, std::int32_t index, CKFx& object) {
        for (const std::string& name : m_hiddenNames) {
            if (NameMatches(name, field, index)) {
                m_hiddenObjects.push_back(&object);
                // Leaves the visitor for this object, not the walk, so an object fitting several
                // names is added once.
                return;
            }
        }
    });
}

bool CKKVTDemo::IsHidden(const CKFx* object) const {
    return std::find(m_hiddenObjects.begin(), m_hiddenObjects.end(), object) !=
           m_hiddenObjects.end();
}

KResult CKKVTDemo::OnLostDevice() {
    // Results of the single calls are not passed on. Objects not made yet are skipped, so this may
    // come at a point where Init has not finished.
    ForEachSceneObject([](CKFx& object) { object.OnLostDevice(); });
    if (m_window && m_window->m_postProcessing) {
        m_window->m_postProcessing->OnLostDevice();
    }
    if (m_timeLine) {
        m_timeLine->OnLostDevice();
    }
    if (m_console) {
        m_console->OnLostDevice();
    }
    if (m_fontSet) {
        m_fontSet->OnLostDevice();
    }
    return S_OK;
}

KResult CKKVTDemo::OnResetDevice(CKD3DWindow* window) {
    if (!window || !window->m_device) {
        return E_POINTER;
    }
    // A reset returns every state to its default, the projection with them.
    SetProjection(window);
    if (window->m_postProcessing) {
        window->m_postProcessing->OnResetDevice(window);
    }
    if (m_timeLine) {
        m_timeLine->OnResetDevice(window);
    }
    if (m_console) {
        m_console->OnResetDevice(window);
    }
    if (m_fontSet) {
        m_fontSet->OnResetDevice();
    }
    // The scene objects come last, when the projection, the chain and the tools are back in place
    // on the device.
    ForEachSceneObject([window](CKFx& object) { object.OnResetDevice(window); });
    return S_OK;
}

// The window and its device must not be null; Init and OnResetDevice test both first. The
// left-handed form fits the view matrix of the free camera, which looks along +z.
KResult CKKVTDemo::SetProjection(CKD3DWindow* window) {
    const Platform::Matrix projection =
        Platform::MatrixPerspectiveFovLH(kFieldOfView, kAspect, kNearPlane, kFarPlane);
    return window->m_device->SetTransform(Platform::TransformType::Projection, projection);
}

KResult CKKVTDemo::RunCommand(CKWString line) {
    // The context carries the pointers Init filled in, which is how a command reaches the console,
    // music, timeline and camera.
    return ExecuteCommand(line, m_commandContext);
}

KResult CKKVTDemo::GetStats(CKWString* out, CKWString topic) {
    if (!out) {
        return E_POINTER;
    }
    // Emptied first, because an empty text at the end is how an unknown topic is recognised and
    // turned into E_FAIL.
    out->Empty();
    if (topic == CKWString(u"timeline")) {
        std::int32_t total = 0, splines = 0, camera = 0, scenes = 0;
        const std::int32_t count = m_sliceList ? m_sliceList->SliceCount() : 0;
        for (std::int32_t i = 0; i < count; ++i) {
            const CKTimeLineSliceBase* slice = m_sliceList->SliceAt(i);
            ++total;
            // A slice is either a scene or a spline, and camera splines count among the splines.
            // Ten slices with four effects and two camera splines print 10, 6, 2 and 4. Without a
            // slice list the counts are zero.
            if (slice->IsEffectSlice()) {
                ++scenes;
            } else {
                ++splines;
                if (slice->IsCameraSpline()) {
                    ++camera;
                }
            }
        }
        out->Format(u"Timeline stats:\nTotal slices: %d\nSplines: %d\n - Camera: %d\nScenes: "
                    u"%d\nTimeline stats done",
                    total, splines, camera, scenes);
    } else if (topic == CKWString(u"volume")) {
        out->Format(u"Volume stats:\nPeak volume: %f\nAverage volume: %f\n",
                    static_cast<double>(m_peakLevel), static_cast<double>(AverageLevel()));
    }
    return out->IsEmpty() ? E_FAIL : S_OK;
}

float CKKVTDemo::AverageLevel() const {
    // Before the first measured interval there is no average; dividing would print nan.
    return m_totalTime > 0.0f ? m_levelSum / m_totalTime : 0.0f;
}

bool CKKVTDemo::InPanel(int y) const {
    if (!m_window || !m_timeLine) {
        return false;
    }
    // The panel is the band along the bottom edge. With a window 720 high and a band of 200, y =
    // 521 is inside and 520 is not.
    return static_cast<float>(y) >
           static_cast<float>(m_window->m_height) - m_timeLine->m_bandHeight;
}

int CKKVTDemo::OnMouseDown(int x, int y) {
    // Noted before the mode test because OnMouseMove uses it to tell a drag from a plain move.
    m_leftButtonDown = 1;
    if (!m_developmentMode) {
        return 0;
    }
    if (!m_timeLine) {
        // This code is not zero, so the caller takes the click as claimed.
        return E_NOINTERFACE;
    }
    if (InPanel(y)) {
        m_timeLine->OnMouseDown(x, y);
        return 1;
    }
    return 0;
}

int CKKVTDemo::OnMouseUp(int x, int y) {
    m_leftButtonDown = 0;
    if (!m_developmentMode) {
        return 0;
    }
    if (!m_timeLine) {
        return E_NOINTERFACE;
    }
    // Passed on wherever the pointer is, so a drag that began in the panel also ends when the
    // button is released above it.
    m_timeLine->OnMouseUp(x, y);
    return 0;
}

int CKKVTDemo::OnMouseMove(int x, int y) {
    // The key under the pointer is read out whether a button is held or not.
    if (m_developmentMode && m_timeLine) {
        m_timeLine->SetPointer(x, y);
    }
    // Beyond the pointer position, movement matters to the timeline just while the left button is
    // held.
    if (!m_developmentMode || !m_leftButtonDown) {
        return 0;
    }
    if (!m_timeLine) {
        return E_NOINTERFACE;
    }
    if (InPanel(y)) {
        m_timeLine->OnMouseMove(x, y);
        return 1;
    }
    return 0;
}

int CKKVTDemo::OnMouseWheel(int delta, int x, int y, int keys) {
    if (!m_developmentMode) {
        return 0;
    }
    if (m_timeLine && InPanel(y)) {
        m_timeLine->OnMouseWheel(delta, x, y, keys);
    } else if (m_music) {
        // One notch is one second. A delta of 120 moves forward by 1 s; 65416, read as a signed
        // 16-bit value, is -120 and moves back by 1 s.
        const double notches = static_cast<std::int16_t>(delta) / 120.0;
        const float target = static_cast<float>(m_music->GetPosition() + notches);
        m_music->Seek(target);
    }
    // In development mode the wheel counts as claimed, even when there was neither a panel nor
    // music to act on.
    return 1;
}

int CKKVTDemo::OnChar(int character) {
    if (!m_developmentMode) {
        return 0;
    }
    if (!m_toggleKeyHeld && m_console && m_console->IsVisible()) {
        m_console->OnChar(character);
    }
    return 0;
}

bool CKKVTDemo::IsToolToggleKey(int virtualKey) {
    return virtualKey == kConsoleToggleKey || virtualKey == kTabKey;
}

int CKKVTDemo::OnKeyDown(int virtualKey) {
    if (!m_developmentMode) {
        return 0;
    }
    // The console key and Tab type a character of their own after their press (the console
    // key's depends on the layout); that character is theirs, not the input line's.
    m_toggleKeyHeld = IsToolToggleKey(virtualKey);
    // The press itself goes to no tool; they act on the release in OnKeyUp.
    return m_console ? 0 : E_NOINTERFACE;
}

int CKKVTDemo::OnKeyUp(int virtualKey) {
    if (!m_developmentMode) {
        return 0;
    }
    // Cleared on release, by which time the key's own character has gone through OnChar and been
    // dropped.
    if (IsToolToggleKey(virtualKey)) {
        m_toggleKeyHeld = false;
    }
    if (virtualKey == kConsoleToggleKey) {
        if (!m_console) {
            return E_NOINTERFACE;
        }
        m_console->ToggleVisible();
        return 0;
    }
    if (virtualKey == kTabKey) {
        if (!m_timeLine) {
            return E_NOINTERFACE;
        }
        m_timeLine->ToggleVisible();
        return 0;
    }
    // An open console takes the remaining keys, so typing an E or a P does not change the play
    // mode. The two toggle keys are handled above and still work.
    if (m_console && m_console->IsVisible()) {
        m_console->OnKeyUp(virtualKey);
        return 0;
    }
    // The key code is also the free camera's roll-right key, so holding it rolls the camera and
    // letting go enters EDIT.
    if (virtualKey == kEditKey) {
        m_playMode = EDIT;
        if (m_music) {
            m_music->Pause();
        }
    } else if (virtualKey == kPauseKey) {
        // PLAY goes to PAUSE, while both PAUSE and EDIT go back to PLAY. This makes the pause key
        // the way out of editing, and the music follows the mode.
        if (m_playMode == PLAY) {
            m_playMode = PAUSE;
            if (m_music) {
                m_music->Pause();
            }
        } else {
            m_playMode = PLAY;
            if (m_music) {
                m_music->Play();
            }
        }
    } else if (m_timeLine) {
        // Keys that nothing above has used end up with the timeline.
        m_timeLine->OnKeyUp(virtualKey);
    }
    return 0;
}

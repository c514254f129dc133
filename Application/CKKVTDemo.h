#pragma once
// The production: its set-up, its script and its frame, driven by the music position.
#include "Application/CKDemo.h"
#include "Console/sDemoLink.h"
#include "Generic/CKArray.h"

#include <cstdint>

class CKCamera;
class CKFontSet;
class CKFx;
class CKSyncMaster;

class CKKVTDemo : public CKDemo {
public:
    static constexpr std::int32_t kTempo = 183;
    static constexpr std::int32_t kStatisticsFontHeight = 14;
    // The soundtrack's length: without its file the picture still plays in full, to silence.
    static constexpr float kFallbackMusicLength = 246.0f;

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

    // The production's objects; none exist yet, so nothing is made.
    KResult CreateSceneObjects();

    // The parameter the level effect of the glow gets: the level tripled plus the pulse, at most 1.
    static float LevelParameter(float level, float pulse);
    // 50 times the mean of the spectrum, summed in index order in float.
    static float LevelOfSpectrum(const float* spectrum, std::int32_t count);

    // The level sum per millisecond of frames, as the volume statistics show it.
    float AverageLevel() const;

    // Before Init: keep the authors' tools and the statistics text on (the run's --dev).
    void KeepDevelopmentMode(bool keep) { m_keepDevelopmentMode = keep; }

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
    bool InPanel(int y) const;
    void DrawStatistics();

    bool m_keepDevelopmentMode = false;
    sDemoLink m_demoLink;
    // The current frame rate, recomputed every tenth of a second.
    double m_currentRate = 0.0;
    double m_rateSince = 0.0;
    std::uint32_t m_framesSinceRate = 0;
};

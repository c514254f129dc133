#pragma once
// Frame interval from a high-resolution counter, plus the demo's tempo and current music time.
#include <cstdint>

class CKTimer {
public:
    // Reads a monotonic counter in ticks.
    using CounterFunction = std::int64_t (*)();

    // The steady clock, in nanoseconds.
    CKTimer();
    // Any counter with its ticks per second (tests drive the timer through this).
    CKTimer(CounterFunction counter, std::int64_t frequency);

    void Restart();
    // Milliseconds since the previous call; the first call returns 0.
    double FrameDeltaMs();

    double GetTicksPerSecond() const { return m_ticksPerSecond; }
    std::int64_t GetFrequency() const { return m_frequency; }
    std::int64_t GetLastReading() const { return m_lastReading; }
    std::int64_t GetStartReading() const { return m_startReading; }
    std::int32_t GetBeatsPerMinute() const { return m_beatsPerMinute; }
    void SetBeatsPerMinute(std::int32_t beatsPerMinute) { m_beatsPerMinute = beatsPerMinute; }
    float GetCurrentTime() const { return m_currentTime; }
    void SetCurrentTime(float seconds) { m_currentTime = seconds; }

    static std::int64_t SteadyClockNanoseconds();

private:
    double m_ticksPerSecond;
    std::int64_t m_frequency;
    std::int64_t m_lastReading;
    std::int64_t m_startReading;
    std::int32_t m_beatsPerMinute;
    float m_currentTime;
    CounterFunction m_counter;
};

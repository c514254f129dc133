/*
 * Turns a monotonic tick counter into frame intervals in milliseconds. The constructor settles the
 * counter and its frequency, and FrameDeltaMs measures from the reading that its previous call
 * stored. Restart moves only the start reading, so it leaves the frame intervals alone.
 */
#include "Generic/CKTimer.h"

#include <chrono>

std::int64_t CKTimer::SteadyClockNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

CKTimer::CKTimer() : CKTimer(&SteadyClockNanoseconds, 1000000000) {}

CKTimer::CKTimer(CounterFunction counter, std::int64_t frequency)
    : m_ticksPerSecond(static_cast<double>(frequency)), m_frequency(frequency), m_lastReading(0),
      m_startReading(0), m_beatsPerMinute(0), m_currentTime(0.0f),
      m_counter(counter ? counter : &SteadyClockNanoseconds) {
    if (!counter || frequency <= 0) {
        // Without a usable frequency every interval would divide by zero; use the steady clock.
        m_counter = &SteadyClockNanoseconds;
        m_frequency = 1000000000;
        m_ticksPerSecond = 1e9;
    }
    m_startReading = m_counter();
}

void CKTimer::Restart() {
    m_startReading = m_counter();
}

double CKTimer::FrameDeltaMs() {
    std::int64_t now = m_counter();
    // A stored reading of 0 means no frame has been measured yet. At 1e9 ticks per second, a delta
    // of 16000000 gives 16 ms.
    std::int64_t delta = m_lastReading != 0 ? now - m_lastReading : 0;
    m_lastReading = now;
    return static_cast<double>(delta) / (m_ticksPerSecond / 1000.0);
}

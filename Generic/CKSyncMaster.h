#pragma once
// The beat table of the music: the moments of the audible beats, read from the beat file, and
// the short pulse around each of them that the effects follow.
#include "Generic/ResultCodes.h"

#include <cstdint>
#include <string>
#include <string_view>

class CKSyncMaster {
public:
    CKSyncMaster() = default;
    CKSyncMaster(const CKSyncMaster&) = delete;
    CKSyncMaster& operator=(const CKSyncMaster&) = delete;
    ~CKSyncMaster();

    // Reads "data/beat.dat" beside the executable. 0, or E_FAIL when the file cannot be opened or
    // is not a beat file (the table is then empty and the log says why).
    KResult loadBeatInfoFromFile();
    // The same for a beat file at `path`; the log names `displayName`.
    KResult loadBeatInfoFromFile(const char* path, const char* displayName);
    // The same for the bytes of a beat file. A beat file is its count on the first line, then
    // exactly that many sample positions in ascending order, one per line of at most 63
    // characters; anything else is refused as a whole.
    KResult loadBeatInfo(std::string_view text, const char* displayName);
    // True when a beat lies within `window` seconds before t; the pulse (1 at the start of the
    // window falling to 0 at its end) is then written through `pulse` when it is not null.
    bool checkBeat(float* pulse, float t, float window) const;

    std::int32_t BeatCount() const { return m_beatCount; }
    float BeatTime(std::int32_t i) const { return m_beatTimes[i]; }

    // More beats than this is not a beat file: four hours of beats at 1000 per minute.
    static constexpr std::int32_t kMaxBeatCount = 1 << 18;

private:
    void release();
    KResult refuse(const std::string& reason, const char* displayName);

    std::int32_t m_beatCount = 0;
    float* m_beatTimes = nullptr;
};

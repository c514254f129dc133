#include "Generic/CKSyncMaster.h"

#include "Generic/CKLogFile.h"
#include "Generic/FilePath.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace {

constexpr const char* kBeatFile = "data/beat.dat";
constexpr float kSamplesPerSecond = 44100.0f;

// The leading integer of a line: blanks skipped, an optional sign, digits up to the first
// non-digit, 0 without digits. Values beyond the int range saturate instead of overflowing.
std::int32_t leadingInt(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    std::int64_t value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10 + (*text++ - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            value = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        value = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// Reads one line of at most 63 characters into the buffer (a longer line goes on in the next
// read); at the end of the file the buffer keeps what it held, so missing beats repeat the last
// one read.
void readLine(char (&line)[64], std::FILE* file) {
    if (std::fgets(line, sizeof line, file) == nullptr && std::ferror(file))
        line[0] = '\0';
}

} // namespace

CKSyncMaster::~CKSyncMaster() {
    release();
}

void CKSyncMaster::release() {
    delete[] m_beatTimes;
    m_beatTimes = nullptr;
    m_beatCount = 0;
}

KResult CKSyncMaster::loadBeatInfoFromFile() {
    const std::string path = ResolveMediaPath(CKWString(kBeatFile));
    return loadBeatInfoFromFile(path.c_str(), kBeatFile);
}

KResult CKSyncMaster::loadBeatInfoFromFile(const char* path, const char* displayName) {
    release();
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        KVT_LOG_ERROR(
            u"CKSyncMaster::loadBeatInfoFromFile",
            CKWString::FromUtf8(std::string("Couldn't load beat data from file: ") + displayName));
        return E_FAIL;
    }
    char line[64] = {};
    readLine(line, file);
    const std::int32_t count = leadingInt(line);
    if (count < 0 || count > kMaxBeatCount) {
        std::fclose(file);
        KVT_LOG_ERROR(u"CKSyncMaster::loadBeatInfoFromFile",
                      CKWString::FromUtf8(std::string("Impossible beat count ") +
                                          std::to_string(count) +
                                          " in beat data file: " + displayName));
        return E_FAIL;
    }
    float* times = new (std::nothrow) float[count > 0 ? count : 1];
    if (times == nullptr) {
        std::fclose(file);
        KVT_LOG_ERROR(
            u"CKSyncMaster::loadBeatInfoFromFile",
            CKWString::FromUtf8(std::string("Not enough memory for the beats of beat data file: ") +
                                displayName));
        return E_OUTOFMEMORY;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        readLine(line, file);
        // Sample positions are unsigned; a negative number wraps as it always has.
        const auto position = static_cast<std::uint32_t>(leadingInt(line));
        times[i] = static_cast<float>(position) / kSamplesPerSecond;
    }
    std::fclose(file);
    m_beatTimes = times;
    m_beatCount = count;
    return S_OK;
}

bool CKSyncMaster::checkBeat(float* pulse, float t, float window) const {
    for (std::int32_t i = 0; i < m_beatCount; ++i) {
        const float d = t - m_beatTimes[i];
        if (d > 0.0f && d < window) {
            if (pulse != nullptr)
                *pulse = 1.0f - d / window;
            return true;
        }
        if (m_beatTimes[i] > t)
            break;
    }
    return false;
}

/*
 * Parses a text beat table, checks it line by line and keeps the beats as a sorted array of
 * seconds, which checkBeat searches for a beat just before a given time. Both file loaders lead to
 * loadBeatInfo, which does the parsing. Loading starts by dropping the old table, and refuse
 * empties it again on failure, so a load leaves either a complete table or none.
 */
#include "Generic/CKSyncMaster.h"

#include "Generic/CKLogFile.h"
#include "Generic/FilePath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr const char* kBeatFile = "data/beat.dat";
constexpr float kSamplesPerSecond = 44100.0f;
// The longest line the format has ever allowed (a 64-character buffer with its terminator).
constexpr std::size_t kMaxLineLength = 63;
// A file of the largest count with every line at its longest; anything bigger is not a beat file.
constexpr std::size_t kMaxFileSize = (kMaxLineLength + 2) * (CKSyncMaster::kMaxBeatCount + 1);

// The carriage return counts as a blank, so files with CR LF line ends parse although LineReader
// splits at '\n' alone.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The lines of the file one by one, each without its line end.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_text(text) {}
    // Hands out views into the text, which must outlive them. For "12\n34" the first call gives
    // "12" and moves to 3; the second finds no '\n', so the end is clamped to 5 and m_at becomes
    // 6, past the end.
    bool next(std::string_view& line) {
        if (m_at >= m_text.size())
            return false;
        const std::size_t end = std::min(m_text.find('\n', m_at), m_text.size());
        line = m_text.substr(m_at, end - m_at);
        m_at = end + 1;
        ++m_number;
        return true;
    }
    std::int32_t number() const { return m_number; }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
    std::int32_t m_number = 0;
};

// A whole line as a decimal number (blanks around it and a leading sign allowed); false when
// anything else is on it. Values beyond the int64 range saturate.
bool parseNumber(std::string_view line, std::int64_t& value) {
    std::string_view text = trimmed(line);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    // Clamping at 2^40 after each digit keeps the product far from int64 overflow, yet lies above
    // the callers' limits of 2^18 and UINT32_MAX, so a huge number is still refused.
    constexpr std::int64_t kLimit = std::int64_t{1} << 40;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = std::min(value * 10 + (c - '0'), kLimit);
    }
    if (negative)
        value = -value;
    return true;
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
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        KVT_LOG_ERROR(
            u"CKSyncMaster::loadBeatInfoFromFile",
            CKWString::FromUtf8(std::string("Couldn't load beat data from file: ") + displayName));
        return E_FAIL;
    }
    std::string text;
    char block[65536];
    std::size_t got = 0;
    // The size is tested before each read, so the text ends at most one block above the limit,
    // enough to tell that the file is too large.
    while (text.size() <= kMaxFileSize && (got = std::fread(block, 1, sizeof block, file)) > 0)
        text.append(block, got);
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    if (readFailed || text.size() > kMaxFileSize) {
        return refuse(readFailed ? "Read error" : "Too large", displayName);
    }
    return loadBeatInfo(text, displayName);
}

KResult CKSyncMaster::refuse(const std::string& reason, const char* displayName) {
    release();
    KVT_LOG_ERROR(u"CKSyncMaster::loadBeatInfoFromFile",
                  CKWString::FromUtf8(reason + " in beat data file: " + displayName));
    return E_FAIL;
}

KResult CKSyncMaster::loadBeatInfo(std::string_view text, const char* displayName) {
    release();
    LineReader lines(text);
    std::string_view line;
    if (!lines.next(line))
        return S_OK; // an empty file holds no beats
    const auto at = [&] { return " on line " + std::to_string(lines.number()); };
    std::int64_t count = 0;
    if (line.size() > kMaxLineLength)
        return refuse("Line longer than 63 characters" + at(), displayName);
    if (!parseNumber(line, count))
        return refuse("No beat count" + at(), displayName);
    if (count < 0 || count > kMaxBeatCount) {
        return refuse("Impossible beat count " + std::to_string(count), displayName);
    }
    std::unique_ptr<float[]> times(new (std::nothrow) float[count > 0 ? count : 1]);
    if (!times) {
        return refuse("Not enough memory for the beats", displayName);
    }
    std::int64_t previous = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        if (!lines.next(line)) {
            return refuse("Only " + std::to_string(i) + " of " + std::to_string(count) + " beats",
                          displayName);
        }
        std::int64_t position = 0;
        if (line.size() > kMaxLineLength)
            return refuse("Line longer than 63 characters" + at(), displayName);
        if (!parseNumber(line, position))
            return refuse("Not a sample position" + at(), displayName);
        if (position < 0 || position > std::int64_t{UINT32_MAX})
            return refuse("Impossible sample position" + at(), displayName);
        // Equal positions pass; only a step backwards is refused, which keeps the order checkBeat
        // relies on.
        if (position < previous)
            return refuse("Beat out of order" + at(), displayName);
        previous = position;
        // The range check above makes the cast to 32 bits lossless. 22050 becomes 0.5 seconds.
        // Beyond 2^24 samples, about 380 seconds, the float may round a position.
        times[i] = static_cast<float>(static_cast<std::uint32_t>(position)) / kSamplesPerSecond;
    }
    // Blank lines may close the file; another beat means the count is wrong.
    while (lines.next(line)) {
        if (!trimmed(line).empty()) {
            return refuse("More beats than the count of " + std::to_string(count) + at(),
                          displayName);
        }
    }
    // The table is handed over only after the whole text has passed; release() frees it later.
    m_beatTimes = times.release();
    m_beatCount = static_cast<std::int32_t>(count);
    return S_OK;
}

// Takes the earliest beat in the window, not the nearest: with beats at 1.0 and 1.1, t 1.2 and
// window 0.5, d is about 0.2 and the pulse 0.6.
bool CKSyncMaster::checkBeat(float* pulse, float t, float window) const {
    for (std::int32_t i = 0; i < m_beatCount; ++i) {
        const float d = t - m_beatTimes[i];
        // A time exactly on the beat does not count, and a window of 0 or less never matches, so
        // the division has a positive divisor.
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

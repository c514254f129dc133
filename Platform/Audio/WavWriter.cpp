/*
 * Writes a WAV header and then the samples as 16-bit integers, one block at a time. Write wraps an
 * array in memory as a FrameSource and hands it to WriteFrom, which does the work. The sizes go
 * into the header first, so the frame count must be known and checked before a byte is written.
 */
#include "Platform/Audio/WavWriter.h"

#include "Platform/Audio/AudioFormat.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace Platform {

namespace {
void PutU16(std::vector<char>& bytes, uint32_t value) {
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void PutU32(std::vector<char>& bytes, uint32_t value) {
    PutU16(bytes, value & 0xFFFF);
    PutU16(bytes, value >> 16);
}
void PutTag(std::vector<char>& bytes, const char* tag) {
    bytes.insert(bytes.end(), tag, tag + 4);
}
} // namespace

KResult WavWriter::Write(const std::string& path, const float* interleaved, int64_t frames,
                         std::string& error) {
    // Checked here because the lambda below is a non-empty source whatever pointer it captured, so
    // WriteFrom could not notice the null.
    if (frames > 0 && !interleaved) {
        error = "impossible frame count for a WAV file";
        return E_FAIL;
    }
    return WriteFrom(
        path, frames,
        [interleaved](int64_t first, int64_t count, float* out) {
            std::copy(interleaved + first * kAudioChannels,
                      interleaved + (first + count) * kAudioChannels, out);
        },
        error);
}

KResult WavWriter::WriteFrom(const std::string& path, int64_t frames, const FrameSource& source,
                             std::string& error) {
    constexpr uint32_t kBytesPerFrame = kAudioChannels * 2;
    // The RIFF size field is 32 bits and counts 36 bytes besides the samples: 4 for "WAVE", 24 for
    // the fmt chunk and 8 for the data chunk's head.
    constexpr int64_t kMaxFrames = (int64_t{0xFFFFFFFF} - 36) / kBytesPerFrame;
    constexpr int64_t kBlockFrames = 16384;
    if (frames < 0 || frames > kMaxFrames || (frames > 0 && !source)) {
        error = "impossible frame count for a WAV file";
        return E_FAIL;
    }
    const auto dataBytes = static_cast<uint32_t>(frames * kBytesPerFrame);
    std::vector<char> bytes;
    bytes.reserve(static_cast<size_t>(kBlockFrames) * kBytesPerFrame);
    PutTag(bytes, "RIFF");
    PutU32(bytes, 36 + dataBytes);
    PutTag(bytes, "WAVE");
    PutTag(bytes, "fmt ");
    PutU32(bytes, 16);
    PutU16(bytes, 1); // integer PCM
    PutU16(bytes, kAudioChannels);
    PutU32(bytes, kAudioSampleRate);
    PutU32(bytes, kAudioSampleRate * kBytesPerFrame);
    PutU16(bytes, kBytesPerFrame);
    PutU16(bytes, 16);
    PutTag(bytes, "data");
    PutU32(bytes, dataBytes);

    // Cleared so that a failure below does not report an error left by an earlier call.
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    bool written =
        static_cast<bool>(file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())));
    std::vector<float> block(static_cast<size_t>(kBlockFrames) * kAudioChannels);
    for (int64_t first = 0; written && first < frames; first += kBlockFrames) {
        const int64_t count = std::min(kBlockFrames, frames - first);
        std::fill(block.begin(), block.end(), 0.0f);
        source(first, count, block.data());
        bytes.clear();
        for (int64_t i = 0; i < count * kAudioChannels; ++i) {
            const float sample = std::clamp(block[static_cast<size_t>(i)], -1.0f, 1.0f);
            // Scaling by 32767 keeps both ends in range: 1.0 gives 32767, -1.0 gives -32767, and
            // 0.5 rounds to 16384.
            const auto value = static_cast<int16_t>(std::lround(sample * 32767.0f));
            PutU16(bytes, static_cast<uint16_t>(value));
        }
        written =
            static_cast<bool>(file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())));
    }
    // The flush brings out errors on bytes still held in the stream's buffer.
    if (!written || !file.flush()) {
        // Saved first, since closing and removing the file may change errno.
        const int reason = errno;
        file.close();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        error =
            "cannot write " + path + (reason != 0 ? ": " + std::string(std::strerror(reason)) : "");
        return E_FAIL;
    }
    return S_OK;
}

} // namespace Platform

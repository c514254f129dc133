#include "Platform/Audio/Mp3Decoder.h"

#include "Platform/Audio/Mp3Reader.h"
#include "Platform/Audio/Mp3SampleSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace Platform {

namespace {

constexpr int64_t kPieceFrames = 8192;

// The whole sound from the start, piece by piece to sink(stereo, frames): every opening refuses the
// same files for the same reasons. A failure after some sound ends the sound there, the reason in
// stopped.
template <class Sink>
KResult DecodeAll(Mp3Reader& reader, Sink&& sink, int64_t& total, std::string& stopped,
                  std::string& error) {
    std::vector<float> piece(static_cast<size_t>(kPieceFrames) * 2);
    total = 0;
    for (;;) {
        int64_t frames = 0;
        std::string reason;
        const Mp3Reader::Status status = reader.Read(piece.data(), kPieceFrames, frames, reason);
        sink(piece.data(), frames);
        total += frames;
        if (total > Mp3Decoder::kMaxFrames) {
            error = "longer than an hour";
            return E_FAIL;
        }
        if (status == Mp3Reader::Status::Done) {
            break;
        }
        if (status == Mp3Reader::Status::Failed) {
            if (total == 0) {
                error = reason;
                return E_FAIL;
            }
            stopped = reason;
            break;
        }
    }
    if (total == 0) {
        error = "no audio in the file";
        return E_FAIL;
    }
    return S_OK;
}

// The sound at the length the file expects of itself when it decodes to another one.
PcmBuffer Finish(PcmBuffer sound, const Mp3Reader& reader, int64_t decoded,
                 const std::string& stopped, Mp3Decoder::Damage* damage) {
    int64_t expected = -1;
    if (reader.LengthIsAnnounced() || !stopped.empty()) {
        expected = std::min(reader.ExpectedLength(), Mp3Decoder::kMaxFrames);
    }
    if (expected <= 0 || (expected == decoded && stopped.empty())) {
        return sound;
    }
    if (damage) {
        *damage = {decoded, expected, stopped};
    }
    return sound.WithLength(expected);
}

bool ReadBytes(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
    std::error_code status;
    const auto size = std::filesystem::file_size(path, status);
    if (status) {
        error = "cannot open: " + status.message();
        return false;
    }
    // Refused before anything is allocated; the shift by 20 turns bytes into the 512 MB of the
    // message.
    if (size > static_cast<uintmax_t>(Mp3Decoder::kMaxFileBytes)) {
        error = "larger than " + std::to_string(Mp3Decoder::kMaxFileBytes >> 20) + " MB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A file cut while it is read is taken as far as it got.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return true;
}

} // namespace

KResult Mp3Decoder::DecodeFile(const std::string& path, PcmBuffer& out, std::string& error,
                               Damage* damage) {
    std::error_code status;
    if (!std::filesystem::is_regular_file(path, status)) {
        error = "no such file";
        return E_FAIL;
    }
    Mp3Reader reader;
    if (Failed(reader.OpenFile(path, error))) {
        return E_FAIL;
    }
    // Growing by doubling would hold up to twice the sound, and both old and new storage while it
    // moves: the scanned length (exact with gapless information) lets it be allocated once.
    std::vector<float> samples;
    reader.Scan();
    const int64_t length = reader.ScannedLength();
    if (length > 0 && length <= kMaxFrames) {
        samples.reserve(static_cast<size_t>(length) * 2);
    }
    const auto keep = [&samples](const float* stereo, int64_t frames) {
        samples.insert(samples.end(), stereo, stereo + frames * 2);
    };
    int64_t decoded = 0;
    std::string stopped;
    if (Failed(DecodeAll(reader, keep, decoded, stopped, error))) {
        return E_FAIL;
    }
    out = Finish(PcmBuffer(std::move(samples)), reader, decoded, stopped, damage);
    return S_OK;
}

KResult Mp3Decoder::OpenFile(const std::string& path, PcmBuffer& out, std::string& error,
                             Damage* damage) {
    std::error_code status;
    if (!std::filesystem::is_regular_file(path, status)) {
        error = "no such file";
        return E_FAIL;
    }
    std::vector<unsigned char> bytes;
    if (!ReadBytes(path, bytes, error)) {
        return E_FAIL;
    }
    std::vector<uint64_t> fingerprints;
    Mp3Reader reader;
    if (Failed(reader.OpenMemory(bytes.data(), bytes.size(), error))) {
        return E_FAIL;
    }
    int64_t decoded = 0;
    std::string stopped;
    {
        // As DecodeFile does, so that the decoder has read the same headers before it starts.
        reader.Scan();
        constexpr int64_t kBlock = Mp3SampleSource::kBlockFrames;
        std::vector<float> block(static_cast<size_t>(kBlock) * 2);
        int64_t filled = 0;
        const auto fingerprint = [&](const float* stereo, int64_t count) {
            while (count > 0) {
                const int64_t n = std::min(count, kBlock - filled);
                std::copy(stereo, stereo + n * 2, block.begin() + filled * 2);
                filled += n;
                stereo += n * 2;
                count -= n;
                if (filled == kBlock) {
                    fingerprints.push_back(Mp3SampleSource::Fingerprint(block.data(), kBlock));
                    filled = 0;
                }
            }
        };
        if (Failed(DecodeAll(reader, fingerprint, decoded, stopped, error))) {
            return E_FAIL;
        }
        if (filled > 0) {
            fingerprints.push_back(Mp3SampleSource::Fingerprint(block.data(), filled));
        }
    }
    PcmBuffer sound(
        std::make_shared<Mp3SampleSource>(std::move(bytes), decoded, std::move(fingerprints)));
    out = Finish(std::move(sound), reader, decoded, stopped, damage);
    return S_OK;
}

} // namespace Platform

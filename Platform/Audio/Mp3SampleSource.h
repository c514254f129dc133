#pragma once
// The samples of an mp3 file held compressed in memory and decoded on demand into a small cache of
// blocks: the whole soundtrack decoded would be the largest thing the program holds.
//
// What it gives is exactly what one decode of the whole file from the start gives, sample for
// sample, whatever the order of the reads. Reading on from the last block decoded goes on decoding;
// anywhere else the decoder starts afresh and seeks. mpg123 seeking in place does not give the
// same samples everywhere: part of its state alternates from frame to frame and is not reset by a
// seek (mono files come out a rounding step off at about half the places), and a layer-3 frame can
// draw on bytes several frames back. So a seek starts a fresh decoder on an even frame, with
// enough frames decoded ahead of the target to fill the bit reservoir; every block is then checked
// against a fingerprint taken by the opening decode, and decoded again from further back if it
// differs.
#include "Platform/Audio/SampleSource.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Platform {

class Mp3Reader;

class Mp3SampleSource final : public SampleSource {
public:
    static constexpr int64_t kBlockFrames = 4096;
    static constexpr int kCachedBlocks = 8;

    // The fingerprint of one block of decoded stereo samples.
    static uint64_t Fingerprint(const float* stereo, int64_t frames);

    // bytes: the whole file; frames: its length as decoded whole; fingerprints: one per block of
    // kBlockFrames (the last one may be short) of that decode.
    Mp3SampleSource(std::vector<unsigned char> bytes, int64_t frames,
                    std::vector<uint64_t> fingerprints);
    ~Mp3SampleSource() override;

    int64_t Frames() const override { return m_frames; }
    void Read(int64_t first, int64_t count, float* out) const override;

private:
    struct Block {
        int64_t index = -1;
        uint64_t lastUse = 0;
        std::vector<float> samples;
    };

    // A new decoder at the start of the sound, in place of the one there was.
    bool Reopen(std::string& reason) const;
    const Block& Fetch(int64_t index) const;
    bool Decode(int64_t index, Block& block) const;
    bool DecodeAfterSeek(int64_t index, int64_t framesBack, Block& block,
                         std::string& reason) const;
    // Decodes and drops frames up to target.
    bool Skip(int64_t target, std::string& reason) const;
    // Decodes the block from where the decoder stands (its first frame) and checks it.
    bool DecodeOn(int64_t index, Block& block, std::string& reason) const;
    void Fail(const std::string& reason) const;

    std::vector<unsigned char> m_bytes;
    int64_t m_frames;
    std::vector<uint64_t> m_fingerprints;
    // The thread that made the source writes the log; a failure seen on another thread waits for
    // its next read there.
    std::thread::id m_logThread;

    mutable std::mutex m_mutex;
    mutable std::unique_ptr<Mp3Reader> m_reader;
    mutable bool m_readerOpen = false;
    mutable int64_t m_decoderFrame = -1; // the frame the decoder gives next; -1 unknown
    mutable std::vector<Block> m_blocks;
    mutable std::vector<float> m_scratch;
    mutable uint64_t m_useCount = 0;
    mutable std::string m_failure;
    mutable bool m_failureLogged = false;
};

} // namespace Platform

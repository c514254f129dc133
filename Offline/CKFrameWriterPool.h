#pragma once
// Frames handed over by the rendering thread, encoded on a few worker threads and written in
// their order by one writer thread, so that rendering goes on while earlier frames are encoded
// and written. The queue is bounded: a frame handed over when it is full waits for room, so
// memory stays a fixed number of frames whatever the length of the run.
#include "Platform/GL/Image.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CKFrameWriterPool {
public:
    // Turns a frame into the bytes to write; false when it cannot.
    using Encode =
        std::function<bool(const Platform::Image& frame, std::vector<std::uint8_t>& out)>;
    // Writes frame `index` (its picture, and the encoded bytes when there is an encoder); false
    // when it cannot. Called for 0, 1, 2, ... in order, from one thread.
    using Write = std::function<bool(std::int64_t index, const Platform::Image& frame,
                                     const std::vector<std::uint8_t>& encoded)>;

    // `workers` encoding threads (none without an encoder: the writer takes the frames as they
    // are), at most `capacity` frames handed over and not yet written.
    CKFrameWriterPool(unsigned workers, std::size_t capacity, Encode encode, Write write);
    // Finishes what was handed over.
    ~CKFrameWriterPool();
    CKFrameWriterPool(const CKFrameWriterPool&) = delete;
    CKFrameWriterPool& operator=(const CKFrameWriterPool&) = delete;

    // Hands over the next frame. `frame` is swapped with a picture the pool no longer needs (of
    // the same size once the pool has one), so that the caller reads the next frame into memory
    // already in use. False once a frame could not be encoded or written: nothing after it is.
    bool Submit(Platform::Image& frame);
    // Waits until every frame handed over is written or given up; false when one failed.
    bool Finish();
    // The frames written so far, all of them before any that failed.
    std::int64_t Written() const;

    // The workers that suit this machine: a few, leaving the rest to the renderer.
    static unsigned DefaultWorkers();

private:
    struct sJob {
        std::int64_t index = 0;
        Platform::Image frame;
        std::vector<std::uint8_t> encoded;
        bool ok = true;
    };

    void EncodeLoop();
    void WriteLoop();
    std::unique_ptr<sJob> TakeSpare();

    Encode m_encode;
    Write m_write;
    std::size_t m_capacity;

    mutable std::mutex m_mutex;
    std::condition_variable m_work;  // a job to encode, or the end
    std::condition_variable m_ready; // the next job to write is encoded, or the end
    std::condition_variable m_room;  // a job was written
    std::deque<std::unique_ptr<sJob>> m_queue;
    std::map<std::int64_t, std::unique_ptr<sJob>> m_encoded;
    std::vector<std::unique_ptr<sJob>> m_spares;
    std::int64_t m_submitted = 0;
    std::int64_t m_done = 0;
    std::int64_t m_written = 0;
    bool m_failed = false;
    bool m_closing = false;

    std::vector<std::thread> m_workers;
    std::thread m_writer;
};

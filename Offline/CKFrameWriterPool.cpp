/*
 * Passes each job from m_queue through an encoding worker to m_encoded, then to the writer, and
 * back to m_spares for reuse. One mutex guards these containers and the counters, while encoding
 * and writing run outside it. m_submitted numbers the jobs and m_done is the index the writer
 * wants next, so their difference is what Submit holds below the capacity. After a failure
 * m_failed stays set, and the remaining jobs still travel through unwritten so that Finish can
 * end.
 */
#include "Offline/CKFrameWriterPool.h"

#include <algorithm>
#include <utility>

// A capacity of 0 is raised to 1, as Submit would otherwise wait for room that never comes.
CKFrameWriterPool::CKFrameWriterPool(unsigned workers, std::size_t capacity, Encode encode,
                                     Write write)
    : m_encode(std::move(encode)), m_write(std::move(write)),
      m_capacity(std::max<std::size_t>(capacity, 1)) {
    if (m_encode) {
        for (unsigned i = 0; i < std::max(workers, 1u); ++i) {
            m_workers.emplace_back(&CKFrameWriterPool::EncodeLoop, this);
        }
    }
    m_writer = std::thread(&CKFrameWriterPool::WriteLoop, this);
}

CKFrameWriterPool::~CKFrameWriterPool() {
    Finish();
}

unsigned CKFrameWriterPool::DefaultWorkers() {
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    // A quarter of the cores, from 1 to 4: 2 cores give 1, 8 give 2, 32 give 4.
    return std::clamp(cores / 4, 1u, 4u);
}

// The caller must hold m_mutex.
std::unique_ptr<CKFrameWriterPool::sJob> CKFrameWriterPool::TakeSpare() {
    if (m_spares.empty()) {
        return std::make_unique<sJob>();
    }
    std::unique_ptr<sJob> job = std::move(m_spares.back());
    m_spares.pop_back();
    return job;
}

bool CKFrameWriterPool::Submit(Platform::Image& frame) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_room.wait(lock, [&] {
        return m_failed || m_submitted - m_done < static_cast<std::int64_t>(m_capacity);
    });
    if (m_failed || m_closing) {
        return false;
    }
    std::unique_ptr<sJob> job = TakeSpare();
    job->index = m_submitted++;
    // A spare may still carry false from a failed run of its own.
    job->ok = true;
    std::swap(job->frame, frame);
    if (m_encode) {
        m_queue.push_back(std::move(job));
        m_work.notify_one();
    } else {
        m_encoded.emplace(job->index, std::move(job));
        m_ready.notify_one();
    }
    return true;
}

void CKFrameWriterPool::EncodeLoop() {
    for (;;) {
        std::unique_ptr<sJob> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_work.wait(lock, [&] { return !m_queue.empty() || m_closing; });
            // Closing alone does not end a worker; it first drains the queue.
            if (m_queue.empty()) {
                return;
            }
            job = std::move(m_queue.front());
            m_queue.pop_front();
            if (m_failed) {
                // Nothing after a failed frame is written, so nothing is encoded either.
                job->ok = false;
            }
        }
        if (job->ok) {
            job->ok = m_encode(job->frame, job->encoded);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // Workers can finish out of order; keyed by index, frame 5 waits here until 4 is written.
        m_encoded.emplace(job->index, std::move(job));
        m_ready.notify_one();
    }
}

void CKFrameWriterPool::WriteLoop() {
    for (;;) {
        std::unique_ptr<sJob> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_ready.wait(lock, [&] {
                return m_encoded.count(m_done) != 0 || (m_closing && m_done == m_submitted);
            });
            auto next = m_encoded.find(m_done);
            if (next == m_encoded.end()) {
                return;
            }
            job = std::move(next->second);
            m_encoded.erase(next);
        }
        // Only this thread sets m_failed, so it can read it here without the mutex.
        const bool ok = job->ok && !m_failed && m_write(job->index, job->frame, job->encoded);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (ok && !m_failed) {
            ++m_written;
        } else {
            m_failed = true;
        }
        // Counted for failed jobs too, or m_done would never reach m_submitted and the join in
        // Finish would hang.
        ++m_done;
        m_spares.push_back(std::move(job));
        m_room.notify_all();
    }
}

bool CKFrameWriterPool::Finish() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_work.notify_all();
    m_ready.notify_all();
    m_room.notify_all();
    for (std::thread& worker : m_workers) {
        // The joinable tests let the destructor call Finish again after an explicit call.
        if (worker.joinable()) {
            worker.join();
        }
    }
    {
        // The workers are gone: whatever was encoded is all there will be.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ready.notify_all();
    }
    if (m_writer.joinable()) {
        m_writer.join();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_failed;
}

std::int64_t CKFrameWriterPool::Written() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_written;
}

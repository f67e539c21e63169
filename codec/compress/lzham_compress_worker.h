// The compressor's helper threads: they take posted jobs in the order they
// were posted, beside the caller's thread (finding the matches of the
// segments ahead of the one being coded). The threads start with the first
// jobs, up to `size` of them, and end with the worker.
//
// A job must not let an exception out: it runs on a helper thread, where
// nothing would catch it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "codec/common/lzham_alloc.h"

namespace lzham {

struct worker_job {
    void (*run)(void* first, void* second) = nullptr;
    void* first = nullptr;
    void* second = nullptr;
};

struct compress_worker {
    uint32_t size = 1;  // threads at most
    codec_vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<worker_job, codec_allocator<worker_job>> jobs;
    uint32_t running = 0;  // jobs taken and not finished
    bool quit = false;
};

// Throws std::bad_alloc or std::system_error when the job's place or a
// thread cannot be had; the job is then not posted.
void worker_post(compress_worker& w, const worker_job& job);

// Returns when every posted job has finished.
void worker_wait(compress_worker& w);

// Finishes the posted jobs and ends the threads.
void worker_stop(compress_worker& w);

}  // namespace lzham

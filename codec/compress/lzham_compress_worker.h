// The compressor's helper threads: they take posted jobs in the order they
// were posted, beside the caller's thread (finding the matches of the
// segments ahead of the one being coded). The threads start with the first
// jobs, up to `size` of them, and end with the worker.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lzham {

struct compress_worker {
    uint32_t size = 1;  // threads at most
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    uint32_t running = 0;  // jobs taken and not finished
    bool quit = false;
};

void worker_post(compress_worker& w, std::function<void()> job);

// Returns when every posted job has finished.
void worker_wait(compress_worker& w);

// Finishes the posted jobs and ends the threads.
void worker_stop(compress_worker& w);

}  // namespace lzham

// The compressor's one helper thread: runs one job at a time beside the
// caller's thread (finding the next block's matches while the current block
// is coded). The thread starts with the first job and ends with the worker.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace lzham {

struct compress_worker {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> job;
    bool busy = false;
    bool quit = false;
};

// Hands `job` to the helper thread; the previous job must have been waited for.
void worker_post(compress_worker& w, std::function<void()> job);

// Returns when the posted job (if any) has finished.
void worker_wait(compress_worker& w);

// Ends the thread (after its current job).
void worker_stop(compress_worker& w);

}  // namespace lzham

// The compressor's one helper thread: runs jobs one after another, in the
// order they were posted, beside the caller's thread (finding the matches of
// the blocks being coded). The thread starts with the first job and ends
// with the worker.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace lzham {

struct compress_worker {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool running = false;  // a job has been taken and is not finished
    bool quit = false;
};

void worker_post(compress_worker& w, std::function<void()> job);

// Returns when every posted job has finished.
void worker_wait(compress_worker& w);

// Finishes the posted jobs and ends the thread.
void worker_stop(compress_worker& w);

}  // namespace lzham

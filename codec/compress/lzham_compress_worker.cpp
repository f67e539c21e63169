#include "codec/compress/lzham_compress_worker.h"

#include <utility>

namespace lzham {
namespace {

void worker_loop(compress_worker& w) {
    std::unique_lock<std::mutex> lock(w.mutex);
    for (;;) {
        w.wake.wait(lock, [&w] { return w.quit || !w.jobs.empty(); });
        if (w.jobs.empty()) {
            return;
        }
        const worker_job job = w.jobs.front();
        w.jobs.pop_front();
        ++w.running;
        lock.unlock();
        job.run(job.first, job.second);
        lock.lock();
        --w.running;
        w.wake.notify_all();
    }
}

}  // namespace

void worker_post(compress_worker& w, const worker_job& job) {
    std::lock_guard<std::mutex> lock(w.mutex);
    // A thread per job waiting or running, up to the size: a thread that is
    // started stays until the end. The job's place is made first, so that a
    // failure leaves no thread without its job.
    w.jobs.push_back(job);
    if (w.threads.size() < w.size && w.threads.size() < w.running + w.jobs.size()) {
        try {
            w.threads.reserve(w.threads.size() + 1);
            w.threads.emplace_back(worker_loop, std::ref(w));
        } catch (...) {
            w.jobs.pop_back();
            throw;
        }
    }
    w.wake.notify_all();
}

void worker_wait(compress_worker& w) {
    std::unique_lock<std::mutex> lock(w.mutex);
    w.wake.wait(lock, [&w] { return w.jobs.empty() && w.running == 0; });
}

void worker_stop(compress_worker& w) {
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.quit = true;
        w.wake.notify_all();
    }
    for (std::thread& t : w.threads) {
        t.join();
    }
    w.threads.clear();
}

}  // namespace lzham

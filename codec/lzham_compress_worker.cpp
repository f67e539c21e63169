#include "codec/lzham_compress_worker.h"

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
        std::function<void()> job = std::move(w.jobs.front());
        w.jobs.pop_front();
        w.running = true;
        lock.unlock();
        job();
        lock.lock();
        w.running = false;
        w.wake.notify_all();
    }
}

}  // namespace

void worker_post(compress_worker& w, std::function<void()> job) {
    if (!w.thread.joinable()) {
        w.thread = std::thread(worker_loop, std::ref(w));
    }
    std::lock_guard<std::mutex> lock(w.mutex);
    w.jobs.push_back(std::move(job));
    w.wake.notify_all();
}

void worker_wait(compress_worker& w) {
    std::unique_lock<std::mutex> lock(w.mutex);
    w.wake.wait(lock, [&w] { return w.jobs.empty() && !w.running; });
}

void worker_stop(compress_worker& w) {
    if (!w.thread.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.quit = true;
        w.wake.notify_all();
    }
    w.thread.join();
}

}  // namespace lzham

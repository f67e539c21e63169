#include "codec/lzham_compress_worker.h"

#include <utility>

namespace lzham {
namespace {

void worker_loop(compress_worker& w)
{
    std::unique_lock<std::mutex> lock(w.mutex);
    for (;;) {
        w.wake.wait(lock, [&w] { return w.quit || (w.busy && w.job); });
        if (w.busy && w.job) {
            std::function<void()> job = std::move(w.job);
            w.job = nullptr;
            lock.unlock();
            job();
            lock.lock();
            w.busy = false;
            w.wake.notify_all();
            continue;
        }
        if (w.quit) {
            return;
        }
    }
}

}  // namespace

void worker_post(compress_worker& w, std::function<void()> job)
{
    if (!w.thread.joinable()) {
        w.thread = std::thread(worker_loop, std::ref(w));
    }
    std::lock_guard<std::mutex> lock(w.mutex);
    w.job = std::move(job);
    w.busy = true;
    w.wake.notify_all();
}

void worker_wait(compress_worker& w)
{
    std::unique_lock<std::mutex> lock(w.mutex);
    w.wake.wait(lock, [&w] { return !w.busy; });
}

void worker_stop(compress_worker& w)
{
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

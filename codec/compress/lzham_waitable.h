// A value that threads wait on until it changes, as with std::atomic's wait
// and notify_all, but sleeping on a condition variable: where the C++
// library has no futex (mingw-w64's GCC 12) the atomic wait can miss a
// notify that comes between its check and its sleep, and a helper then
// waits for ever.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace lzham {

template <class T>
class waitable {
public:
    explicit waitable(T value = T{}) : value_(value) {}

    T load(std::memory_order order = std::memory_order_seq_cst) const { return value_.load(order); }

    // Changes are made under the lock, so a waiter has either seen the new
    // value or is asleep when notify_all comes.
    void store(T value, std::memory_order order = std::memory_order_seq_cst) {
        std::lock_guard<std::mutex> guard(lock_);
        value_.store(value, order);
    }

    T fetch_add(T amount, std::memory_order order = std::memory_order_seq_cst) {
        std::lock_guard<std::mutex> guard(lock_);
        return value_.fetch_add(amount, order);
    }

    void notify_all() { changed_.notify_all(); }

    // Adds and wakes the waiters under the lock, so that a waiter that
    // returns from wait_for (through the lock) may destroy the object: this
    // thread touches it no more once the lock is released.
    void add_and_notify(T amount) {
        std::lock_guard<std::mutex> guard(lock_);
        value_.fetch_add(amount);
        changed_.notify_all();
    }

    // Returns once the value is `wanted`, as seen under the lock.
    void wait_for(T wanted) const {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [&] { return value_.load() == wanted; });
    }

    // Returns once the value is no longer `old`.
    void wait(T old, std::memory_order order = std::memory_order_seq_cst) const {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [&] { return value_.load(order) != old; });
    }

private:
    std::atomic<T> value_;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
};

}  // namespace lzham

// The codec's heap: every state record, buffer and working table of the
// codec is taken from the callbacks set by lzham_set_memory_callbacks (the C
// library's heap by default). Each block remembers the callback that made
// it, so a block is freed correctly even when the callbacks change while it
// is alive.
//
// The containers' allocator throws std::bad_alloc when a callback returns
// null, as the containers expect; the entry points catch it and report a
// failure status, so no exception leaves the codec.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace lzham {

// Null when out of memory. `size` may be 0.
void* codec_alloc(size_t size);
// Accepts null.
void codec_free(void* p);

// std::allocator's contract over codec_alloc, for the codec's containers.
template <typename T>
struct codec_allocator {
    using value_type = T;
    codec_allocator() = default;
    template <typename U>
    codec_allocator(const codec_allocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        void* p = codec_alloc(n * sizeof(T));
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { codec_free(p); }
    template <typename U>
    bool operator==(const codec_allocator<U>&) const noexcept {
        return true;
    }
};

template <typename T>
using codec_vector = std::vector<T, codec_allocator<T>>;

template <typename T>
using codec_deque = std::deque<T, codec_allocator<T>>;

// For std::unique_ptr over codec_alloc'ed memory.
struct codec_free_deleter {
    void operator()(void* p) const noexcept { codec_free(p); }
};

// A record on the codec's heap; null when out of memory (also when its
// constructor runs out).
template <typename T>
T* codec_new() noexcept {
    void* p = codec_alloc(sizeof(T));
    if (p == nullptr) {
        return nullptr;
    }
    try {
        return new (p) T();
    } catch (...) {
        codec_free(p);
        return nullptr;
    }
}

template <typename T>
void codec_delete(T* p) noexcept {
    if (p != nullptr) {
        p->~T();
        codec_free(p);
    }
}

template <typename T>
struct codec_delete_deleter {
    void operator()(T* p) const noexcept { codec_delete(p); }
};

template <typename T>
using codec_unique_ptr = std::unique_ptr<T, codec_delete_deleter<T>>;

// A record on the codec's heap for code that reports running out by
// std::bad_alloc, as the containers do.
template <typename T>
codec_unique_ptr<T> codec_make() {
    T* p = codec_new<T>();
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return codec_unique_ptr<T>(p);
}

}  // namespace lzham

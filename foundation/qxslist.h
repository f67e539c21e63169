// qxslist: the one growable array of the system, and qxarray, the fixed
// array stored inside its record.
#pragma once
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "foundation/qxalloc.h"
#include "foundation/qxassert.h"

// Element types that may be moved byte for byte are reallocated in place;
// everything else (strings, records holding lists) is move-constructed into
// a new block, because such elements may point into themselves.
template <typename T>
inline constexpr bool qxbytemovable = std::is_trivially_copyable_v<T>;

template <typename T>
struct qxslist {
    T* data = nullptr;
    uint64_t count = 0;
    uint64_t capacity = 0;

    // Capacity after growing a full list: 1.5x plus 64 bytes' worth, at least 4.
    static constexpr uint64_t growthstep = (64 / sizeof(T)) > 4 ? (64 / sizeof(T)) : 4;
    static constexpr uint64_t grown(uint64_t cap) { return cap * 3 / 2 + growthstep; }

    qxslist() = default;
    qxslist(const qxslist& other) { copyfrom(other); }
    qxslist(qxslist&& other) noexcept : data(other.data), count(other.count), capacity(other.capacity) {
        other.data = nullptr;
        other.count = other.capacity = 0;
    }
    qxslist& operator=(const qxslist& other) {
        if (this != &other) {
            destroy();
            copyfrom(other);
        }
        return *this;
    }
    qxslist& operator=(qxslist&& other) noexcept {
        if (this != &other) {
            destroy();
            data = other.data;
            count = other.count;
            capacity = other.capacity;
            other.data = nullptr;
            other.count = other.capacity = 0;
        }
        return *this;
    }
    ~qxslist() { destroy(); }

    uint64_t size() const { return count; }
    bool empty() const { return count == 0; }
    T& operator[](uint64_t i) {
        qxassert(i < count);
        return data[i];
    }
    const T& operator[](uint64_t i) const {
        qxassert(i < count);
        return data[i];
    }
    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }
    T& back() {
        qxassert(count > 0);
        return data[count - 1];
    }

    // Appends one element in its default state.
    T& add() {
        if (count == capacity) reserve(grown(capacity));
        T* slot = new (data + count) T();
        ++count;
        return *slot;
    }

    T& push(const T& value) {
        if (count == capacity) {
            T copy(value);  // value may live in this list's old block
            reserve(grown(capacity));
            return pushunchecked(std::move(copy));
        }
        return pushunchecked(value);
    }
    T& push(T&& value) {
        if (count == capacity) {
            T moved(std::move(value));
            reserve(grown(capacity));
            return pushunchecked(std::move(moved));
        }
        return pushunchecked(std::move(value));
    }

    // Appends n plain elements at once; the capacity follows the same
    // sequence as n single pushes would give it.
    void append(const T* values, uint64_t n) {
        static_assert(qxbytemovable<T>, "bulk append is for plain elements");
        if (n == 0) return;
        uint64_t cap = capacity;
        while (count + n > cap) cap = grown(cap);
        if (cap != capacity) reserve(cap);
        std::memcpy(static_cast<void*>(data + count), values, n * sizeof(T));
        count += n;
    }

    // Destroys the elements, keeps the block.
    void clear() {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (uint64_t i = 0; i < count; ++i) data[i].~T();
        }
        count = 0;
    }

    void destroy() {
        clear();
        if (data) qxfree(data);
        data = nullptr;
        capacity = 0;
    }

    // Moves the elements into a block of exactly newcapacity elements.
    void reserve(uint64_t newcapacity) {
        if (newcapacity <= capacity) return;
        const uint64_t bytes = newcapacity * sizeof(T);
        if (newcapacity > UINT64_MAX / sizeof(T)) qxoutofmemory(UINT64_MAX, "qxslist");
        if constexpr (qxbytemovable<T>) {
            T* block = static_cast<T*>(qxrealloc(data, bytes));
            if (!block) qxoutofmemory(bytes, "qxslist");
            data = block;
        } else {
            T* block = static_cast<T*>(qxalloc(bytes, "qxslist", false));
            if (!block) qxoutofmemory(bytes, "qxslist");
            for (uint64_t i = 0; i < count; ++i) {
                new (block + i) T(std::move(data[i]));
                data[i].~T();
            }
            if (data) qxfree(data);
            data = block;
        }
        capacity = newcapacity;
    }

    // Grows or shrinks to n elements; new elements are default-constructed.
    void resize(uint64_t n) {
        if (n < count) {
            if constexpr (!std::is_trivially_destructible_v<T>) {
                for (uint64_t i = n; i < count; ++i) data[i].~T();
            }
            count = n;
            return;
        }
        if (n > capacity) {
            uint64_t cap = capacity;
            while (cap < n) cap = grown(cap);
            reserve(cap);
        }
        while (count < n) {
            new (data + count) T();
            ++count;
        }
    }

private:
    template <typename U>
    T& pushunchecked(U&& value) {
        T* slot = new (data + count) T(std::forward<U>(value));
        ++count;
        return *slot;
    }
    void copyfrom(const qxslist& other) {
        if (other.count == 0) return;
        reserve(other.count);
        if constexpr (qxbytemovable<T>) {
            std::memcpy(static_cast<void*>(data), other.data, other.count * sizeof(T));
            count = other.count;
        } else {
            for (uint64_t i = 0; i < other.count; ++i) pushunchecked(other.data[i]);
        }
    }
};

template <typename T, uint64_t N>
struct qxarray {
    T values[N];
    static constexpr uint64_t size() { return N; }
    T& operator[](uint64_t i) {
        qxassert(i < N);
        return values[i];
    }
    const T& operator[](uint64_t i) const {
        qxassert(i < N);
        return values[i];
    }
    T* begin() { return values; }
    T* end() { return values + N; }
    const T* begin() const { return values; }
    const T* end() const { return values + N; }
};

#include "codec/common/lzham_alloc.h"

#include <cstdlib>
#include <mutex>

#include "codec/common/lzham_check.h"
#include "codec/lzham.h"

namespace lzham {
namespace {

void* default_realloc(void* p, size_t size, size_t* actual_size, lzham_bool movable, void*) {
    void* result = nullptr;
    if (size == 0) {
        std::free(p);
    } else if (p == nullptr) {
        result = std::malloc(size);
    } else if (movable) {
        result = std::realloc(p, size);
    }
    if (actual_size != nullptr) {
        *actual_size = result != nullptr ? size : 0;
    }
    return result;
}

struct memory_callbacks {
    lzham_realloc_func realloc_func = default_realloc;
    void* user = nullptr;
};

std::mutex callbacks_mutex;
memory_callbacks callbacks;

memory_callbacks current_callbacks() {
    std::lock_guard<std::mutex> lock(callbacks_mutex);
    return callbacks;
}

// Put before each block; its size keeps the block as aligned as the
// callback's memory is.
struct alignas(std::max_align_t) block_header {
    memory_callbacks owner;
};

}  // namespace

void* codec_alloc(size_t size) {
    if (size > static_cast<size_t>(-1) - sizeof(block_header)) {
        return nullptr;
    }
    const memory_callbacks owner = current_callbacks();
    void* raw = owner.realloc_func(nullptr, sizeof(block_header) + size, nullptr, 1, owner.user);
    if (raw == nullptr) {
        return nullptr;
    }
    auto* header = new (raw) block_header{owner};
    return header + 1;
}

void codec_free(void* p) {
    if (p == nullptr) {
        return;
    }
    block_header* header = static_cast<block_header*>(p) - 1;
    const memory_callbacks owner = header->owner;
    header->~block_header();
    owner.realloc_func(header, 0, nullptr, 1, owner.user);
}

}  // namespace lzham

extern "C" void lzham_set_memory_callbacks(lzham_realloc_func pRealloc, lzham_msize_func, void* pUser_data) {
    std::lock_guard<std::mutex> lock(lzham::callbacks_mutex);
    if (pRealloc == nullptr) {
        lzham::callbacks = {};
        return;
    }
    lzham::callbacks = {pRealloc, pUser_data};
}

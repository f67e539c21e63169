// The allocation layer: every block of the system comes from here.
#pragma once
#include <cstddef>
#include <cstdint>

// All four return null when the heap is exhausted; callers that cannot go on
// without the block call qxoutofmemory.
void* qxalloc(uint64_t size, const char* tag, bool zero);
void* qxcalloc(uint64_t size);
void* qxrealloc(void* block, uint64_t size);
void qxfree(void* block);

// There is no recovery from heap exhaustion: this reports and aborts.
[[noreturn]] void qxoutofmemory(uint64_t size, const char* tag);

// A block record handed out by the block allocator (the compressor's
// internal allocations use it).
struct qxallocblock {
    void* base;
    void* data;
    uint64_t size;
};

struct qxallocator {
    static bool allocate(qxallocblock& block, uint64_t size, bool zero, const char* tag);
    static void deallocate(qxallocblock& block);
};

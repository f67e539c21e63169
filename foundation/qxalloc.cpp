/*
 * Wraps the C heap so that a null result means exhaustion, and adds block records on top. qxalloc
 * serves qxcalloc and the block allocator; qxfree releases what any of them returned.
 */
#include "foundation/qxalloc.h"

#include "foundation/qxplatform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void* qxalloc(uint64_t size, const char* /*tag*/, bool zero) {
    // malloc(0) may legally return null; a zero-sized request still gets a
    // distinct block so that null always means "out of memory".
    const size_t n = size ? static_cast<size_t>(size) : 1;
    return zero ? std::calloc(1, n) : std::malloc(n);
}

void* qxcalloc(uint64_t size) { return qxalloc(size, nullptr, true); }

// A size of 0 becomes 1, since realloc to 0 may free the block. On a null result the old block is
// still valid and still the caller's.
void* qxrealloc(void* block, uint64_t size) { return std::realloc(block, size ? static_cast<size_t>(size) : 1); }

void qxfree(void* block) { std::free(block); }

void qxoutofmemory(uint64_t size, const char* tag) {
    char text[160];
    std::snprintf(text, sizeof text, "out of memory: %llu bytes (%s)\n", static_cast<unsigned long long>(size),
                  tag ? tag : "untagged");
    qxplatform::writeerror(text);
    std::abort();
}

bool qxallocator::allocate(qxallocblock& block, uint64_t size, bool zero, const char* tag) {
    void* p = qxalloc(size, tag, zero);
    if (!p) return false;
    block.base = p;
    block.data = p;
    block.size = size;
    return true;
}

// Resetting the record makes a second call on it do nothing.
void qxallocator::deallocate(qxallocblock& block) {
    if (!block.base) return;
    qxfree(block.base);
    block = qxallocblock{nullptr, nullptr, 0};
}

// The codec's memory: every allocation of a call goes through the callbacks
// of lzham_set_memory_callbacks, and a callback that refuses makes the call
// fail with a status (never an exception out of the C API), leaving nothing
// allocated once the states are freed; also when a helper thread is the one
// that runs out (the ThreadSanitizer run takes this program up).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "codec/compress/lzham_compress_buffer.h"
#include "codec/lzham.h"
#include "codec/lzham_ext.h"
#include "tests/codec/lzham_test_support.h"
#include "tests/support/testenvironment.h"

// The C++ heap of this program counts its allocations while a call runs, so
// that an allocation past the callbacks shows.
namespace {
std::atomic<bool> counting_cxx{false};
std::atomic<size_t> cxx_allocations{0};

void* counted_new(size_t size) {
    if (counting_cxx.load(std::memory_order_relaxed)) {
        cxx_allocations.fetch_add(1, std::memory_order_relaxed);
    }
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}
// Counts over the codec's calls, not over the test's own buffers.
struct counted_scope {
    counted_scope() { counting_cxx.store(true); }
    ~counted_scope() { counting_cxx.store(false); }
    counted_scope(const counted_scope&) = delete;
    counted_scope& operator=(const counted_scope&) = delete;
};
}  // namespace

void* operator new(size_t size) { return counted_new(size); }
void* operator new[](size_t size) { return counted_new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace lzham_test {
namespace {

// A heap for the callbacks, safe for the helper threads: it counts blocks
// and bytes, and refuses the n-th allocation (and, when `exhausted`, every
// one after it).
struct test_heap {
    std::mutex lock;
    size_t allocations = 0;
    size_t frees = 0;
    size_t refused = 0;
    size_t live_bytes = 0;
    size_t peak_bytes = 0;
    size_t refuse_at = 0;  // 0: never
    bool exhausted = false;
};

constexpr size_t header_size = 16;

void* heap_realloc(void* p, size_t size, size_t* actual_size, lzham_bool, void* user) {
    auto& heap = *static_cast<test_heap*>(user);
    std::lock_guard<std::mutex> g(heap.lock);
    if (actual_size != nullptr) {
        *actual_size = 0;
    }
    if (p != nullptr) {
        // The codec only takes new blocks and frees them.
        EXPECT_EQ(size, 0u);
        auto* block = static_cast<uint8_t*>(p) - header_size;
        size_t old_size;
        std::memcpy(&old_size, block, sizeof old_size);
        heap.live_bytes -= old_size;
        ++heap.frees;
        std::free(block);
        return nullptr;
    }
    if (size == 0) {
        return nullptr;
    }
    const size_t n = ++heap.allocations;
    if (heap.refuse_at != 0 && (n == heap.refuse_at || (heap.exhausted && n > heap.refuse_at))) {
        ++heap.refused;
        --heap.allocations;
        return nullptr;
    }
    auto* block = static_cast<uint8_t*>(std::malloc(size + header_size));
    if (block == nullptr) {
        --heap.allocations;
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    heap.live_bytes += size;
    heap.peak_bytes = std::max(heap.peak_bytes, heap.live_bytes);
    if (actual_size != nullptr) {
        *actual_size = size;
    }
    return block + header_size;
}

// One use of the codec, as a program makes it: true when it succeeded,
// with what it produced in `out`.
struct operation {
    const char* what;
    std::function<bool(bytes& out)> run;
    // Checks a successful run's output (with the C library's heap).
    std::function<bool(const bytes& out)> check;
    uint32_t helper_threads;  // the C++ runtime's own record of each thread is allowed
};

bool decodes(const lzham_compress_params& p, const bytes& stream, const bytes& expected) {
    const decode_result d = decode(p, stream, expected.size());
    return d.status == LZHAM_DECOMP_STATUS_SUCCESS && d.output == expected;
}

lzham_compress_params params_with(uint32_t dict_log2, uint32_t level, int32_t helpers) {
    lzham_compress_params p = make_params(dict_log2, level, 8, 52);
    p.m_max_helper_threads = helpers;
    return p;
}

bool compress_in_one_call(const lzham_compress_params& p, const bytes& input, bytes& out) {
    out.assign(input.size() + 1024, 0);
    size_t len = out.size();
    lzham_compress_status_t s;
    {
        counted_scope counted;
        s = lzham_compress_memory(&p, out.data(), &len, input.data(), input.size(), nullptr);
    }
    out.resize(len);
    return s == LZHAM_COMP_STATUS_SUCCESS;
}

// Streaming in pieces; once a call fails, the state keeps failing.
bool compress_streaming(const lzham_compress_params& p, const bytes& input, bytes& out) {
    out.clear();
    out.reserve(input.size() + 1024);
    bytes chunk(5000);
    counted_scope counted;
    lzham_compress_state_ptr s = lzham_compress_init(&p);
    if (s == nullptr) {
        return false;
    }
    size_t pos = 0;
    lzham_compress_status_t status = LZHAM_COMP_STATUS_NOT_FINISHED;
    while (status < LZHAM_COMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
        size_t in_size = std::min<size_t>(7000, input.size() - pos);
        size_t out_size = chunk.size();
        const bool last = pos + in_size == input.size();
        status = lzham_compress2(s, input.data() + pos, &in_size, chunk.data(), &out_size,
                                 last ? LZHAM_FINISH : LZHAM_NO_FLUSH);
        pos += in_size;
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(out_size));
    }
    if (status != LZHAM_COMP_STATUS_SUCCESS) {
        size_t none = 0;
        size_t room = chunk.size();
        EXPECT_EQ(status, LZHAM_COMP_STATUS_FAILED);
        EXPECT_EQ(lzham_compress2(s, nullptr, &none, chunk.data(), &room, LZHAM_FINISH), LZHAM_COMP_STATUS_FAILED);
    }
    lzham_compress_deinit(s);
    return status == LZHAM_COMP_STATUS_SUCCESS;
}

bool compress_whole_buffer(const lzham_compress_params& p, const bytes& input, bytes& out) {
    out.clear();
    out.reserve(input.size() + 1024);
    lzham::stream_sink sink;
    sink.context = &out;
    sink.put = [](void* context, const uint8_t* data, size_t size) {
        auto& to = *static_cast<bytes*>(context);
        to.insert(to.end(), data, data + size);
        return true;
    };
    // Segments of four blocks, so that several are coded at once.
    counted_scope counted;
    return lzham::compress_buffer_with_segments(p, 4, input.data(), input.size(), sink, nullptr) ==
           LZHAM_COMP_STATUS_SUCCESS;
}

std::vector<operation> operations(const bytes& input) {
    static bytes stream;  // a stream of `input` made with the C library's heap
    const lzham_compress_params p16 = params_with(16, 4, 0);
    stream = compress_all(p16, input).stream;
    const auto is_input = [input](const bytes& out) { return out == input; };
    std::vector<operation> ops;
    for (uint32_t level : {0u, 4u}) {
        for (int32_t helpers : {0, 2}) {
            const lzham_compress_params p = params_with(16, level, helpers);
            const auto decodes_to_input = [p, input](const bytes& out) { return decodes(p, out, input); };
            ops.push_back({"lzham_compress_memory",
                           [p, input](bytes& out) { return compress_in_one_call(p, input, out); }, decodes_to_input,
                           static_cast<uint32_t>(helpers)});
            ops.push_back({"lzham_compress2 in pieces",
                           [p, input](bytes& out) { return compress_streaming(p, input, out); }, decodes_to_input,
                           static_cast<uint32_t>(helpers)});
            ops.push_back({"compress_buffer", [p, input](bytes& out) { return compress_whole_buffer(p, input, out); },
                           decodes_to_input, static_cast<uint32_t>(helpers)});
        }
    }
    const lzham_decompress_params dp = decode_params_for(p16);
    ops.push_back({"lzham_decompress_memory",
                   [dp, size = input.size()](bytes& out) {
                       out.assign(size, 0);
                       size_t len = out.size();
                       lzham_decompress_status_t status;
                       {
                           counted_scope counted;
                           status =
                               lzham_decompress_memory(&dp, out.data(), &len, stream.data(), stream.size(), nullptr);
                       }
                       out.resize(len);
                       return status == LZHAM_DECOMP_STATUS_SUCCESS;
                   },
                   is_input, 0});
    ops.push_back({"lzham_decompress in pieces",
                   [dp, size = input.size()](bytes& out) {
                       out.assign(size, 0);
                       size_t in_pos = 0;
                       size_t out_pos = 0;
                       lzham_decompress_status_t status = LZHAM_DECOMP_STATUS_NOT_FINISHED;
                       {
                           counted_scope counted;
                           lzham_decompress_state_ptr s = lzham_decompress_init(&dp);
                           if (s == nullptr) {
                               return false;
                           }
                           while (status < LZHAM_DECOMP_STATUS_FIRST_SUCCESS_OR_FAILURE_CODE) {
                               size_t in_size = std::min<size_t>(999, stream.size() - in_pos);
                               size_t out_size = std::min<size_t>(4096, out.size() - out_pos);
                               status = lzham_decompress(s, stream.data() + in_pos, &in_size, out.data() + out_pos,
                                                         &out_size, in_pos + in_size == stream.size());
                               in_pos += in_size;
                               out_pos += out_size;
                           }
                           lzham_decompress_deinit(s);
                       }
                       out.resize(out_pos);
                       return status == LZHAM_DECOMP_STATUS_SUCCESS;
                   },
                   is_input, 0});
    ops.push_back({"lzham_z_compress2 and lzham_z_uncompress",
                   [input](bytes& out) {
                       bytes z(lzham_z_compressBound(input.size()));
                       lzham_z_ulong z_len = z.size();
                       out.assign(input.size(), 0);
                       lzham_z_ulong len = out.size();
                       int r;
                       {
                           counted_scope counted;
                           r = lzham_z_compress2(z.data(), &z_len, input.data(), input.size(), 6);
                           if (r == LZHAM_Z_OK) {
                               r = lzham_z_uncompress(out.data(), &len, z.data(), z_len);
                           }
                       }
                       out.resize(len);
                       return r == LZHAM_Z_OK;
                   },
                   is_input, std::max(1u, std::thread::hardware_concurrency())});
    return ops;
}

struct run_record {
    bool ok = false;
    bytes out;
    size_t cxx_allocations = 0;
};

run_record run_with(test_heap& heap, const operation& op) {
    run_record r;
    lzham_set_memory_callbacks(heap_realloc, nullptr, &heap);
    cxx_allocations.store(0);
    r.ok = op.run(r.out);
    lzham_set_memory_callbacks(nullptr, nullptr, nullptr);
    r.cxx_allocations = cxx_allocations.load();
    return r;
}

// Nothing of a call comes from the C++ heap but, with helper threads, the
// C++ runtime's record of each thread it starts; the callbacks get every
// block back.
TEST(CodecMemory, EveryAllocationGoesThroughTheCallbacks) {
    const bytes input = structured_bytes(300000, 1);
    for (const operation& op : operations(input)) {
        SCOPED_TRACE(op.what);
        SCOPED_TRACE(op.helper_threads);
        test_heap heap;
        const run_record r = run_with(heap, op);
        ASSERT_TRUE(r.ok);
        EXPECT_TRUE(op.check(r.out));
        EXPECT_GT(heap.allocations, 0u);
        EXPECT_EQ(heap.allocations, heap.frees);
        EXPECT_LE(r.cxx_allocations, op.helper_threads);
    }
}

// Every n in full (QX_LONG_TESTS=1); otherwise the first 48, where each
// table and state is first made, the last 12, where the stream ends, and a
// stride between: the sweep under ThreadSanitizer takes minutes in full.
size_t nextrefusal(size_t n, size_t last) {
    if (qxtest::longtests() || n < 48 || n + 12 >= last) return n + 1;
    return std::min(n + 97, last - 12);
}

// The n-th allocation refused, for every n a call makes, alone or with all
// after it: the call succeeds exactly when nothing was refused, reports a
// failure otherwise, and leaves nothing allocated.
TEST(CodecMemory, ARefusedAllocationIsAFailureStatus) {
    const bytes input = structured_bytes(60000, 2);
    for (const operation& op : operations(input)) {
        SCOPED_TRACE(op.what);
        SCOPED_TRACE(op.helper_threads);
        test_heap counted;
        ASSERT_TRUE(run_with(counted, op).ok);
        for (bool exhausted : {true, false}) {
            SCOPED_TRACE(exhausted ? "every allocation from the n-th on" : "the n-th alone");
            // With helpers the order of allocations varies: a few more.
            const size_t last = counted.allocations + 4;
            for (size_t n = 1; n <= last; n = nextrefusal(n, last)) {
                SCOPED_TRACE(n);
                test_heap heap;
                heap.refuse_at = n;
                heap.exhausted = exhausted;
                const run_record r = run_with(heap, op);
                EXPECT_EQ(r.ok, heap.refused == 0);
                if (r.ok) {
                    EXPECT_TRUE(op.check(r.out));
                }
                EXPECT_EQ(heap.allocations, heap.frees);
                EXPECT_EQ(heap.live_bytes, 0u);
                if (HasFailure()) {
                    return;
                }
            }
        }
    }
}

}  // namespace
}  // namespace lzham_test

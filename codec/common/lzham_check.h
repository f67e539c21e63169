// LZHAM_CHECK: a checked precondition or invariant of the codec's internals.
// On wherever QX_ASSERTS is defined (every build but Release), compiled away
// otherwise so that the decoder's hot paths carry no check. A failed check
// names the condition and its place on standard error and aborts. The codec
// depends on nothing else of ours, so it has its own macro for this.
#pragma once

namespace lzham {
[[noreturn]] void check_failed(const char* condition, const char* file, int line);
}

#if defined(QX_ASSERTS)
#define LZHAM_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::lzham::check_failed(#condition, __FILE__, __LINE__))
#else
// The condition stays visible to the compiler (no unused-variable warnings)
// but is never evaluated.
#define LZHAM_CHECK(condition) static_cast<void>(sizeof(!(condition)))
#endif

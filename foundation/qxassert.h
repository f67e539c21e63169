// qxassert: a checked precondition or invariant. On in Debug, test,
// sanitizer and fuzz builds (QX_ASSERTS defined by the build), compiled away
// in Release so that the hot paths carry no check. A failed check names the
// condition and its place on standard error and aborts, so a fuzzer or a
// test sees a broken contract instead of passing over it.
#pragma once

namespace qxassertdetail {
[[noreturn]] void fail(const char* condition, const char* file, int line);
}

#if defined(QX_ASSERTS)
#define qxassert(condition) \
    ((condition) ? static_cast<void>(0) : ::qxassertdetail::fail(#condition, __FILE__, __LINE__))
#else
// The condition stays visible to the compiler (no unused-variable warnings)
// but is never evaluated.
#define qxassert(condition) static_cast<void>(sizeof(!(condition)))
#endif

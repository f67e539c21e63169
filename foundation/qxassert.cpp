/*
 * Reports a failed check and aborts; the text is built in a fixed stack buffer, so long conditions
 * are cut.
 */
#include "foundation/qxassert.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/qxplatform.h"

namespace qxassertdetail {

[[noreturn]] void fail(const char* condition, const char* file, int line) {
    char text[512];
    std::snprintf(text, sizeof text, "%s:%d: check failed: %s\n", file, line, condition);
    qxplatform::writeerror(text);
    std::abort();
}

}  // namespace qxassertdetail

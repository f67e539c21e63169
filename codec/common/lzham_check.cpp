#include "codec/common/lzham_check.h"

#include <cstdio>
#include <cstdlib>

namespace lzham {

void check_failed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: codec check failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace lzham

// Where the build tree keeps its programs; the one part of running them
// that every system shares.
#include "tests/support/testprocess.h"

namespace qxtest {

std::filesystem::path builtprogram(const std::string& relative) {
#ifdef _WIN32
    return std::filesystem::path(QX_BINARY_DIR) / (relative + ".exe");
#else
    return std::filesystem::path(QX_BINARY_DIR) / relative;
#endif
}

}  // namespace qxtest

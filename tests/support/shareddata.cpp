/*
 * Builds the shared paths from the QX_SHARED_DIR macro set at build time.
 */
#include "tests/support/shareddata.h"

namespace qxtest {

std::filesystem::path shareddir() { return QX_SHARED_DIR; }

std::filesystem::path mqocorpusdir() { return shareddir() / "mqo-corpus"; }

}  // namespace qxtest

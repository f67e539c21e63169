#include "tests/support/testenvironment.h"

#include <cstdlib>
#include <cstring>

namespace qxtest {

namespace {

bool equals(const char* variable, const char* value) {
    const char* set = std::getenv(variable);
    return set != nullptr && std::strcmp(set, value) == 0;
}

}  // namespace

bool longtests() { return equals("QX_LONG_TESTS", "1"); }

bool underci() { return equals("CI", "true"); }

}  // namespace qxtest

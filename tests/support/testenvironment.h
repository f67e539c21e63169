// What the environment asks of a test run: whether the long tests run in
// full (QX_LONG_TESTS=1, as `make test-long` and CI run them; otherwise
// they run trimmed to a sample that still fails on every fault they look
// for), and whether this is a CI run (CI=true), where a missing shared data
// folder is a failure rather than a reason to skip.
#pragma once

namespace qxtest {

bool longtests();
bool underci();

}  // namespace qxtest

// A test that needs the shared data folder skips when it is absent, as on a
// clone without it, but fails under CI (CI=true): a CI run must not pass
// with the corpus or the vectors silently gone. Used like GTEST_SKIP, in a
// function returning void:
//     QX_SKIP_WITHOUT_SHARED(fs::is_directory(corpus)) << "no corpus at " << corpus;
#pragma once
#include <gtest/gtest.h>

#include "tests/support/testenvironment.h"

#define QX_SKIP_WITHOUT_SHARED(present)                                                        \
    if (present) {                                                                             \
    } else                                                                                     \
        return GTEST_MESSAGE_AT_(                                                              \
            __FILE__, __LINE__, ::qxtest::underci() ? "shared data missing, and CI=true" : "", \
            ::qxtest::underci() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip)

// Material lines and what the scanner should read from each, checked a
// table at a time.
#pragma once
#include <gtest/gtest.h>

#include <span>

#include "converter/mqoscan.h"
#include "tests/support/logtext.h"

namespace convertertest {

struct materialrow {
    const char* line;
    const char* name;
    float red, green, blue;
    const char* texture;
};

inline void expectmateriallines(std::span<const materialrow> rows) {
    for (const materialrow& r : rows) {
        const mqomaterialline m = mqoreadmaterialline(qxstring(r.line));
        EXPECT_EQ(qxtest::narrowed(m.name), r.name) << r.line;
        EXPECT_EQ(m.red, r.red) << r.line;
        EXPECT_EQ(m.green, r.green) << r.line;
        EXPECT_EQ(m.blue, r.blue) << r.line;
        EXPECT_EQ(qxtest::narrowed(m.texture), r.texture) << r.line;
    }
}

}  // namespace convertertest

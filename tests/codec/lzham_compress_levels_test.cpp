// What the levels below uber trade: a little size for time. Their streams
// stay close to uber's on the scene trees and the mixed inputs, and the
// vectors made at lower levels by the reference codec are no larger from us.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/codec/lzham_test_support.h"
#include "tests/support/codecvectors.h"
#include "tests/support/sharedskip.h"

namespace {

using namespace lzham_test;

TEST(LzhamCompressLevels, VectorsBelowUberAreNoLargerThanTheReferences) {
    const std::vector<qxtest::codecvector> rows = qxtest::readcodecmanifest();
    QX_SKIP_WITHOUT_SHARED(!rows.empty()) << "reference vectors not available";
    int checked = 0;
    for (const qxtest::codecvector& row : rows) {
        if (row.level >= 4) {
            continue;
        }
        qxtest::codecvectorfiles files;
        ASSERT_TRUE(qxtest::loadcodecvector(row.name, files)) << row.name;
        const compress_result r = compress(make_params(row.dictlog2, row.level, row.tableupdaterate), files.input);
        ASSERT_EQ(r.status, LZHAM_COMP_STATUS_SUCCESS) << row.name;
        EXPECT_LE(r.stream.size(), row.compressedsize) << row.name;
        ++checked;
    }
    EXPECT_GE(checked, 6);
}

// Over the inputs the converter's output resembles, in all: level 3 within
// 0.5% of uber's bytes, level 2 within 1%, level 1 within 2.5%, and no level
// markedly smaller than the one above it (a lower level may land a hair
// below: its shorter weighing of long copies can happen to suit an input).
TEST(LzhamCompressLevels, LowerLevelsStayCloseToUberInTotal) {
    const std::vector<std::string> names = {"tree_lsb_golem", "tree_lsb_griffin", "tree_lsb_phoenix", "tree_lsb_buta",
                                            "tree_lsb_cube",  "scene_2m",         "mixed_1m",         "text_64k"};
    std::vector<bytes> inputs;
    for (const std::string& name : names) {
        qxtest::codecvectorfiles files;
        QX_SKIP_WITHOUT_SHARED(qxtest::loadcodecvector(name, files)) << name << " not available";
        inputs.push_back(std::move(files.input));
    }
    size_t total[5] = {};
    for (uint32_t level = 0; level <= 4; ++level) {
        for (const bytes& input : inputs) {
            const compress_result r = compress(make_params(21, level, 20), input);
            ASSERT_EQ(r.status, LZHAM_COMP_STATUS_SUCCESS) << level;
            total[level] += r.stream.size();
        }
    }
    const double slack[4] = {0, 0.025, 0.01, 0.005};
    for (uint32_t level = 0; level <= 3; ++level) {
        if (level != 0) {
            EXPECT_LE(static_cast<double>(total[level]), static_cast<double>(total[4]) * (1 + slack[level]))
                << "level " << level << ": " << total[level] << " bytes, uber " << total[4];
        }
        EXPECT_GE(static_cast<double>(total[level]), static_cast<double>(total[level + 1]) * 0.998)
            << "level " << level << ": " << total[level] << " bytes, level " << level + 1 << " " << total[level + 1];
    }
}

}  // namespace

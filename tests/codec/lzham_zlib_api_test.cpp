// The zlib-style calls, exercised from C (lzham_zlib_api_c_test.c) under
// zlib's own names; each C function returns the line of its first failed
// check, or 0.
#include <gtest/gtest.h>

extern "C" {
int lzham_c_zlib_round_trips(void);
int lzham_c_zlib_results(void);
}

namespace {

TEST(ZlibApi, RoundTripsAtEveryLevelWindowAndPiecing) { EXPECT_EQ(lzham_c_zlib_round_trips(), 0); }

TEST(ZlibApi, ResultsACallerBranchesOn) { EXPECT_EQ(lzham_c_zlib_results(), 0); }

}  // namespace

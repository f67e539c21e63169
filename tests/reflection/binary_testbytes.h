// Byte helpers of the binary format tests, beside the shared record types
// they write and read.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/qxbytes.h"
#include "foundation/qxslist.h"
#include "tests/support/logtext.h"
#include "tests/support/testtypes.h"

namespace binarytest {

using namespace qxtest;

inline qxslist<uint8_t> listof(const std::vector<uint8_t>& v) {
    qxslist<uint8_t> list;
    list.append(v.data(), v.size());
    return list;
}

inline std::vector<uint8_t> vectorof(const qxslist<uint8_t>& list) {
    return std::vector<uint8_t>(list.begin(), list.end());
}

}  // namespace binarytest

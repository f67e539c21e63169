// Test text as the byte list the foundation's writers take.
#pragma once
#include <cstdint>
#include <string_view>

#include "foundation/qxslist.h"

namespace qxtest {

inline qxslist<uint8_t> bytelist(std::string_view s) {
    qxslist<uint8_t> list;
    list.append(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    return list;
}

}  // namespace qxtest

// What each compression level spends: match finder effort and parser kind.
#pragma once

#include <cstdint>

#include "codec/compress/lzham_match.h"
#include "codec/compress/lzham_parse.h"

namespace lzham {

struct level_settings {
    match_finder_settings finder;
    parse_settings parse;
    bool optimal = false;
};

// `extreme` (the extreme-parsing flag) matters at the top level only.
level_settings level_settings_for(uint32_t level, uint32_t dict_log2, bool extreme = false);

}  // namespace lzham

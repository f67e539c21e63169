// Adler-32 as carried by the stream's end block and the seed-bytes header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lzham {

inline constexpr uint32_t adler32_initial = 1;

// Continues `adler` (start with adler32_initial) over `size` bytes.
uint32_t adler32_update(uint32_t adler, const uint8_t* data, size_t size);

}  // namespace lzham

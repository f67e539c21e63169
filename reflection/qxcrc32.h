// CRC-32 of the checksummed file record: reflected polynomial 0xEDB88320,
// initial value 0xFFFFFFFF, final inversion ("123456789" -> 0xCBF43926).
#pragma once
#include <cstdint>

// The CRC-32 of size bytes. To checksum data that arrives in pieces, pass
// the result of the previous pieces as previous (0 for the first piece):
// qxcrc32(b, nb, qxcrc32(a, na)) == qxcrc32 of a followed by b.
uint32_t qxcrc32(const void* data, uint64_t size, uint32_t previous = 0);

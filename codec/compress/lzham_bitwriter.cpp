#include "codec/compress/lzham_bitwriter.h"

namespace lzham {

void bitwriter_align(bit_writer& w) {
    if (w.pending_bits != 0) {
        bitwriter_put(w, 0, 8 - w.pending_bits);
    }
}

void bitwriter_patch_byte(bit_writer& w, uint64_t bit_position, uint8_t value) {
    const size_t index = static_cast<size_t>(bit_position >> 3);
    const uint32_t shift = static_cast<uint32_t>(bit_position & 7);
    if (shift == 0) {
        w.bytes[index] = value;
        return;
    }
    w.bytes[index] |= static_cast<uint8_t>(value >> shift);
    w.bytes[index + 1] |= static_cast<uint8_t>(value << (8 - shift));
}

void bitwriter_clear(bit_writer& w) {
    w.bytes.clear();
    w.pending = 0;
    w.pending_bits = 0;
}

}  // namespace lzham

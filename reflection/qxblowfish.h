// Blowfish, the payload cipher of encrypted scene files: the published
// cipher (16 rounds, initial tables from the hexadecimal digits of pi,
// standard key schedule) used in electronic-codebook mode on 8-byte
// blocks whose two halves are little-endian 32-bit words.
#pragma once
#include <cstdint>

#include "foundation/qxslist.h"
#include "foundation/qxstring.h"

// Bytes per cipher block: two 32-bit halves.
inline constexpr uint64_t qxblowfish_blocksize = 8;

struct qxblowfish {
    uint32_t p[18];
    uint32_t s[4][256];
};

// The key bytes of a key text: each character's low byte, and a zero byte
// after it when the character is 256 or more; characters stop being taken
// once 255 bytes have been made, so a key has at most 256 bytes.
qxslist<uint8_t> qxblowfish_keybytes(const qxstring& key);

// The standard key schedule, cycling through the key bytes (an empty key
// leaves the initial tables unmixed by key material).
void qxblowfish_setkey(qxblowfish& cipher, const uint8_t* key, uint64_t length);

// One block as two words, left and right.
void qxblowfish_encryptwords(const qxblowfish& cipher, uint32_t& left, uint32_t& right);
void qxblowfish_decryptwords(const qxblowfish& cipher, uint32_t& left, uint32_t& right);

// Whole blocks in place: size / 8 blocks, a trailing partial block is left
// as it is (callers pad to a multiple of 8 first).
void qxblowfish_encrypt(const qxblowfish& cipher, uint8_t* data, uint64_t size);
void qxblowfish_decrypt(const qxblowfish& cipher, uint8_t* data, uint64_t size);

// Names with their 64-bit hash: type, member, log source and format names
// are passed this way, hashed at compile time when they are literals.
#pragma once
#include <cstdint>

// 64-bit FNV-1a over the bytes and one trailing zero byte; each byte enters
// sign-extended, so bytes of 0x80 and above flip the upper 56 bits too.
constexpr uint64_t qxhash(const char* text, uint64_t length) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint64_t i = 0; i < length; ++i) {
        h ^= static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(text[i])));
        h *= 0x100000001b3ull;
    }
    return h * 0x100000001b3ull;  // the trailing zero byte
}

constexpr uint32_t qxtextlength(const char* text) {
    uint32_t n = 0;
    while (text[n]) ++n;
    return n;
}

struct qxtextref {
    const char* text;
    uint32_t length;
};

struct qxhashedtext {
    const char* text;
    uint32_t length;
    uint64_t hash;
};

constexpr qxhashedtext qxmakehashedtext(const char* text, uint32_t length) {
    return qxhashedtext{text, length, qxhash(text, length)};
}

// qxht("name"): a literal with its hash, always evaluated by the compiler.
consteval qxhashedtext qxht(const char* literal) { return qxmakehashedtext(literal, qxtextlength(literal)); }

consteval uint64_t qxhashof(const char* literal) { return qxhash(literal, qxtextlength(literal)); }

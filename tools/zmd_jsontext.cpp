#include "tools/zmd_jsontext.h"

#include "tools/zmd_json.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

std::string zmd_utf8name(const std::string& bytes) {
    if (zmd_isutf8(bytes)) return bytes;
    std::string out;
    for (char c : bytes) {
        const uint8_t b = static_cast<uint8_t>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::string zmd_jsonfloat(float value) {
    char text[32];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return text;
}

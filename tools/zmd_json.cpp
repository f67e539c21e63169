#include "tools/zmd_json.h"

#include <cstdio>

namespace {

// The length of the UTF-8 sequence at bytes[at], 0 when none starts there.
size_t sequence(const std::string& bytes, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t n = 0;
    unsigned char low = 0x80, high = 0xbf;  // the bounds of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        n = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        n = 3;
        if (lead == 0xe0) low = 0xa0;   // no overlong forms
        if (lead == 0xed) high = 0x9f;  // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        n = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (at + n > bytes.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < n; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
    return n;
}

}  // namespace

bool zmd_isutf8(const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const size_t n = sequence(bytes, at);
        if (n == 0) return false;
        at += n;
    }
    return true;
}

std::string zmd_jsonstring(const std::string& bytes) {
    std::string out = "\"";
    for (size_t at = 0; at < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[at]);
        const size_t n = sequence(bytes, at);
        if (n > 1) {
            out.append(bytes, at, n);
            at += n;
            continue;
        }
        ++at;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f || n == 0) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string zmd_jsonname(const char* key, const std::string& bytes) {
    // Appended piece by piece: a chain of + on a literal draws a false
    // -Wrestrict from some compilers.
    std::string out = "\"";
    out.append(key).append("\": ").append(zmd_jsonstring(bytes));
    if (zmd_isutf8(bytes)) return out;
    static const char digits[] = "0123456789abcdef";
    out.append(", \"").append(key).append("_bytes\": \"");
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + "\"";
}

std::string zmd_jsonhead() { return "\"tool\": \"gurdo_zmd\", \"version\": \"" QX_VERSION "\", \"schema\": 1"; }

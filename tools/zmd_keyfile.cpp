/*
 * Reads a small file and turns its contents into a key of 16-bit units. zmd_readkeyfile loads the
 * bytes under a size limit, drops one line end and tries strict UTF-8; if a sequence is malformed,
 * the whole text is taken byte by byte instead. Each failure returns false with a message that
 * names the file.
 */
#include "tools/zmd_keyfile.h"

#include "foundation/qxslist.h"
#include "tools/zmd_readfile.h"

namespace {

// Length of the UTF-8 sequence starting at bytes[i] and its code point;
// 0 when the bytes there are not a well-formed sequence.
int decodeutf8(const uint8_t* bytes, uint64_t n, uint64_t i, uint32_t& code) {
    const uint8_t b = bytes[i];
    int length;
    // The smallest code point that needs this length; C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    uint32_t min;
    if (b < 0x80) {
        code = b;
        return 1;
    } else if ((b & 0xe0) == 0xc0) {
        length = 2, code = b & 0x1f, min = 0x80;
    } else if ((b & 0xf0) == 0xe0) {
        length = 3, code = b & 0x0f, min = 0x800;
    } else if ((b & 0xf8) == 0xf0) {
        length = 4, code = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > n) return 0;
    for (int k = 1; k < length; ++k) {
        if ((bytes[i + k] & 0xc0) != 0x80) return 0;
        // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (bytes[i + k] & 0x3f);
    }
    // Also refuses surrogates, which are not characters on their own, and values past the Unicode
    // range.
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    return length;
}

bool fromutf8(const uint8_t* bytes, uint64_t n, qxstring& out) {
    out.clear();
    for (uint64_t i = 0; i < n;) {
        uint32_t code;
        const int length = decodeutf8(bytes, n, i, code);
        if (length == 0) return false;
        if (code >= 0x10000) {
            // Splits into a surrogate pair: 0x1F600 leaves 0xF600, which gives D83D and DE00.
            code -= 0x10000;
            out.appendunit(static_cast<uint16_t>(0xd800 + (code >> 10)));
            out.appendunit(static_cast<uint16_t>(0xdc00 + (code & 0x3ff)));
        } else {
            out.appendunit(static_cast<uint16_t>(code));
        }
        i += length;
    }
    return true;
}

}  // namespace

bool zmd_readkeyfile(const char* path, qxstring& key, std::string& error) {
    qxslist<uint8_t> bytes;
    const zmd_filefault fault = zmd_readfile(path, zmd_keyfilelimit, bytes);
    if (fault == zmd_filefault::toolarge) {
        error = std::string("key file ") + path + " is too large (more than " + std::to_string(zmd_keyfilelimit) +
                " bytes)";
        return false;
    }
    if (fault != zmd_filefault::none) {
        error = std::string("cannot read key file ") + path + ": " + zmd_filefaulttext(fault);
        return false;
    }
    uint64_t n = bytes.count;
    // The newline goes first, so that the carriage return of a CRLF is then last. Other trailing
    // blanks or line ends stay in the key.
    if (n > 0 && bytes[n - 1] == '\n') --n;
    if (n > 0 && bytes[n - 1] == '\r') --n;
    if (!fromutf8(bytes.data, n, key)) {
        // The failed decoding may have appended units already, and they must not precede the
        // bytes.
        key.clear();
        for (uint64_t i = 0; i < n; ++i) key.appendunit(bytes[i]);
    }
    if (key.empty()) {
        error = std::string("key file ") + path + " holds no key";
        return false;
    }
    return true;
}

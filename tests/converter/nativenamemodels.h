// Models named in the modeller's own language, as it saves them: the same
// model with its names in Shift-JIS (the modeller's default on a Japanese
// system) and in UTF-8. Two materials differ only in their second,
// non-ASCII character; the first one's texture follows the _color naming
// convention, with a _normal file to be found beside the model.
#pragma once
#include <filesystem>
#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include "tests/support/wholefile.h"

namespace convertertest {

struct nativenames {
    const char* encoding;
    std::string tank;     // 戦車, the first material
    std::string warship;  // 戦艦, the second material
    std::string body;     // 車体, the object
    std::string golem;    // ゴーレム, the texture's stem
};

inline const nativenames shiftjisnames = {"Shift-JIS", "\x90\xed\x8e\xd4", "\x90\xed\x8a\xcd", "\x8e\xd4\x91\xcc",
                                          "\x83S\x81[\x83\x8c\x83\x80"};
inline const nativenames utf8names = {"UTF-8", "\xe6\x88\xa6\xe8\xbb\x8a", "\xe6\x88\xa6\xe8\x89\xa6",
                                      "\xe8\xbb\x8a\xe4\xbd\x93", "\xe3\x82\xb4\xe3\x83\xbc\xe3\x83\xac\xe3\x83\xa0"};

// The texture sits in a folder of its own in the model, which the
// converter drops; the object's name is quoted as the modeller writes it.
inline std::string nativenamemodel(const nativenames& n) {
    return "Metasequoia Document\nFormat Text Ver 1.0\n\n"
           "Material 2 {\n"
           "\t\"" +
           n.tank + "\" shader(3) col(1.000 0.500 0.250 1.000) dif(0.800) amb(0.600) emi(0.000) spc(0.000) " +
           "power(5.00) tex(\"tex\\" + n.golem + "_color.png\")\n" + "\t\"" + n.warship +
           "\" shader(3) col(0.250 0.500 1.000 1.000) dif(0.800) amb(0.600) emi(0.000) spc(0.000) power(5.00)\n"
           "}\n"
           "Object \"" +
           n.body +
           "\" {\n"
           "\tfacet 59.5\n"
           "\tvertex 4 {\n\t\t0 0 0\n\t\t100 0 0\n\t\t100 100 0\n\t\t0 100 0\n\t}\n"
           "\tface 2 {\n\t\t3 V(0 1 2) M(0) UV(0 0 1 0 1 1)\n\t\t3 V(0 2 3) M(1) UV(0 0 1 1 0 1)\n\t}\n"
           "}\nEof\n";
}

// Each byte as the character of its value in UTF-8, as the text dump
// writes a name's units.
inline std::string unitsasutf8(const std::string& bytes) {
    std::string out;
    for (const unsigned char b : bytes) {
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

// '?' for every byte of 128 or more, as the log shows a name.
inline std::string narrowedbytes(std::string bytes) {
    for (char& c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return bytes;
}

// Creates folder/name as the modeller's own program would have: on Windows
// the name's bytes are read in the system's ANSI code page.
inline bool writemodelnamedfile(const std::filesystem::path& folder, const std::string& name,
                                const std::string& content) {
#ifdef _WIN32
    const int n = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    if (n <= 0) return false;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(), n);
    return qxtest::writefile(folder / wide, content);
#else
    return qxtest::writefile(folder / name, content);
#endif
}

}  // namespace convertertest

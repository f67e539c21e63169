// Small text helpers shared by the scene tests.
#pragma once
#include <string>

#include "foundation/qxlog.h"
#include "foundation/qxstring.h"

inline std::string narrowed(const qxstring& s) {
    std::string out;
    for (uint64_t i = 0; i < s.length(); ++i) out.push_back(s[i] < 128 ? static_cast<char>(s[i]) : '?');
    return out;
}

inline qxstring widened(const std::string& s) { return qxstring(s.c_str(), s.size()); }

// Everything logged since the history length was `mark`.
inline std::string loggedsince(uint64_t mark) {
    const std::string all = narrowed(qxlog::historycopy());
    return mark <= all.size() ? all.substr(mark) : all;
}

inline uint64_t logmark() { return qxlog::historycopy().length(); }

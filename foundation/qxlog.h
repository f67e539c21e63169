// qxlog: the one reporting channel. Every message gets a 38-column prefix
// and goes to the log file and, once opened with echo, to standard output.
//
// Call sites use the typed front end:
//     qxlogf(qxht("gurdo_mqo_to_zmd"), qxht("%d: '%s'\n"), i, name);
//     qxlogerror(qxht("qxcompress"), qxht("compression failed with status %d\n"), status);
// which fills the fixed argument record from the C++ types of the arguments.
#pragma once
#include <cstdint>
#include <type_traits>

#include "foundation/qxhash.h"
#include "foundation/qxstring.h"

enum qxlogargtag : uint32_t {
    qxlogarg_int64 = 0,
    qxlogarg_uint64 = 1,
    qxlogarg_float32 = 2,  // value: pointer to float
    qxlogarg_float64 = 3,  // value: pointer to double
    qxlogarg_uint8 = 4,
    qxlogarg_vector2_float64 = 5,  // value: pointer to 2 doubles
    qxlogarg_vector3_float64 = 6,
    qxlogarg_vector4_float64 = 7,
    qxlogarg_text = 8,      // value: pointer to qxtextref
    qxlogarg_string = 9,    // value: pointer to qxstring
    qxlogarg_cstring = 10,  // value: zero-terminated text or null
};

struct qxlogslot {
    uint64_t value;
    uint32_t tag;
};

struct qxlogargs {
    uint32_t count;
    qxlogslot slot[10];
};

namespace qxlog {
// The start-up step that creates the log state (file name "qx.log", echo
// off, source prefix on, 32 free slots). The state is also created by the
// first call of any function here, so code that runs earlier still logs.
void startup();
void write(bool error, const qxhashedtext& source, const qxhashedtext& format, const qxlogargs& args);
void init(bool consoleecho);
void setfilename(const qxstring& name);
void setsourceprefix(bool on);

// Everything logged so far (with prefixes) until the history is emptied;
// tests read it.
qxstring historycopy();
}  // namespace qxlog

// An explicit uint8 argument (tag 4); narrower integers are otherwise
// widened to tag 0 or 1.
struct qxloguint8 {
    uint8_t value;
};
struct qxlogvector2 {
    const double* v;
};
struct qxlogvector3 {
    const double* v;
};
struct qxlogvector4 {
    const double* v;
};

namespace qxlogdetail {
template <typename T>
qxlogslot slotof(const T& arg) {
    using U = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (std::is_same_v<U, bool>) {
        return {static_cast<uint64_t>(arg), qxlogarg_uint64};
    } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
        return {static_cast<uint64_t>(static_cast<int64_t>(arg)), qxlogarg_int64};
    } else if constexpr (std::is_integral_v<U>) {
        return {static_cast<uint64_t>(arg), qxlogarg_uint64};
    } else if constexpr (std::is_enum_v<U>) {
        return {static_cast<uint64_t>(static_cast<int64_t>(arg)), qxlogarg_int64};
    } else if constexpr (std::is_same_v<U, float>) {
        return {reinterpret_cast<uint64_t>(&arg), qxlogarg_float32};
    } else if constexpr (std::is_same_v<U, double>) {
        return {reinterpret_cast<uint64_t>(&arg), qxlogarg_float64};
    } else if constexpr (std::is_same_v<U, qxloguint8>) {
        return {arg.value, qxlogarg_uint8};
    } else if constexpr (std::is_same_v<U, qxlogvector2>) {
        return {reinterpret_cast<uint64_t>(arg.v), qxlogarg_vector2_float64};
    } else if constexpr (std::is_same_v<U, qxlogvector3>) {
        return {reinterpret_cast<uint64_t>(arg.v), qxlogarg_vector3_float64};
    } else if constexpr (std::is_same_v<U, qxlogvector4>) {
        return {reinterpret_cast<uint64_t>(arg.v), qxlogarg_vector4_float64};
    } else if constexpr (std::is_same_v<U, qxtextref>) {
        return {reinterpret_cast<uint64_t>(&arg), qxlogarg_text};
    } else if constexpr (std::is_same_v<U, qxstring>) {
        return {reinterpret_cast<uint64_t>(&arg), qxlogarg_string};
    } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
        return {reinterpret_cast<uint64_t>(arg), qxlogarg_cstring};
    } else if constexpr (std::is_array_v<U> && std::is_same_v<std::remove_extent_t<U>, char>) {
        return {reinterpret_cast<uint64_t>(&arg[0]), qxlogarg_cstring};
    } else {
        static_assert(sizeof(U) == 0, "type cannot be logged");
    }
}

template <typename... A>
qxlogargs pack(const A&... args) {
    static_assert(sizeof...(A) <= 10, "at most ten log arguments");
    qxlogargs a{};
    a.count = sizeof...(A);
    uint32_t i = 0;
    ((a.slot[i++] = slotof(args)), ...);
    return a;
}
}  // namespace qxlogdetail

template <typename... A>
void qxlogf(const qxhashedtext& source, const qxhashedtext& format, const A&... args) {
    qxlog::write(false, source, format, qxlogdetail::pack(args...));
}

template <typename... A>
void qxlogerror(const qxhashedtext& source, const qxhashedtext& format, const A&... args) {
    qxlog::write(true, source, format, qxlogdetail::pack(args...));
}

// The reader's scan patterns ("%d V %d%d%d M %d UV %f..." and the like)
// run in two ways that give the same values: a quick one while the
// numbers of a line are plainly spelt, and the full one of mqoscanfull.h
// for anything else, so a line reads exactly as glibc's sscanf reads it,
// on every build and without the C library.
//
// Plain numbers are parsed with std::from_chars, which gives the value the
// scan gives for them (the same correctly rounded float, the same int);
// everything else (hex floats, inf and nan, ints that overflow, "1e" with
// no exponent digits, numbers glued to letters, values that round to zero
// or infinity) is left to the full scan.
#pragma once
#include <cstdint>

#include "converter/mqoscanfull.h"

// Where a plain number ends: its value, or why the scan has to take over.
enum class mqoplainscan : uint8_t {
    value,    // a plain number, now in the value; the text position is past it
    end,      // only blanks up to the end of the text: the scan would stop here
    unusual,  // anything else; the scan decides
};

// The "%f" and "%d" of the scan on zero-terminated text at p (C locale):
// blanks are skipped, then a plain number must follow, ended by a blank or
// the end of the text. A float is [sign] digits [. digits] [e [sign]
// digits] with a digit before the exponent, in range and not rounding to
// zero; an int is [sign] digits that fit in 32 bits.
mqoplainscan mqoplainfloat(const char*& p, float& value);
mqoplainscan mqoplainint(const char*& p, int32_t& value);

// Where a scan pattern's output goes; one per conversion, in order.
struct mqoscantarget {
    char conversion;  // 'd', 'f' or 's'
    void* address;
    int64_t* at = nullptr;  // for 's': where the token began in the text
};

// A "%s" target that also tells where its token began in the scanned text
// (-1 while the scan has not reached it). The scan copy narrows every unit
// of 128 or more to '?', so a name is taken from the line's own units at
// that place instead.
struct mqoscantoken {
    char* text;
    int64_t at = -1;
};

inline mqoscantarget mqoscaninto(int* p) { return {'d', p}; }
inline mqoscantarget mqoscaninto(float* p) { return {'f', p}; }
inline mqoscantarget mqoscaninto(char* p) { return {'s', p}; }
inline mqoscantarget mqoscaninto(mqoscantoken* p) { return {'s', p->text, &p->at}; }

// Runs pattern (blanks, literal characters, %d, %f and %s) over text as the
// scan does, writing each conversion to its target as it is read. False
// when a number is not plain: the targets before it hold what the scan
// would have written, the others are untouched.
bool mqoscanplain(const char* text, const char* pattern, const mqoscantarget* targets, uint32_t count);

// The scan of text by pattern into outputs, exactly as glibc's sscanf
// does it. Where the plain run stops at an unusual number, the full scan
// runs again from the start: it writes the same values up to that number
// and goes on from there as the C library's would. Targets of %s must hold
// the whole text.
template <typename... Outputs>
void mqoscanline(const char* text, const char* pattern, Outputs*... outputs) {
    const mqoscantarget targets[] = {mqoscaninto(outputs)...};
    if (mqoscanplain(text, pattern, targets, sizeof...(Outputs))) return;
    mqoscanfull(text, pattern, targets, sizeof...(Outputs));
}

// The reader's scan patterns in every case, numbers of any spelling
// included, as glibc's sscanf reads them on Linux, without the C library:
// its formatted scan differs between systems where a line is unusual (an
// int that overflows 32 bits, a "0x" without digits), so the Windows build
// read such lines differently.
#pragma once
#include <cstdint>

struct mqoscantarget;  // mqoscanpattern.h

// The "%f" of the scan at p: blanks are skipped, then the longest run that
// can begin a number is taken ([sign], then "nan", "inf" or "infinity", or
// "0x" and hexadecimal digits, or decimal digits, each with one point and
// one exponent whose sign may follow it) and read by strtof's rules. False
// when the scan stops there (nothing that reads as a number, "infin", a
// "0x" without a digit or point after it); p then stays.
bool mqoscanfloat(const char*& p, float& value);

// The "%d": [sign] decimal digits, read as a 64-bit long saturates and
// then cut to its low 32 bits. False when no digit follows.
bool mqoscanint(const char*& p, int32_t& value);

// The "%s": blanks are skipped, then the run up to the next blank or the
// end is copied to out and zero-terminated; out must have room for it.
// False when only blanks are left; out then stays.
bool mqoscanstring(const char*& p, char* out);

// The "%s" into target, and where its token began in text when the target
// asks for that; false as mqoscanstring.
bool mqoscantokenat(const char* text, const char*& p, const mqoscantarget& target);

// Runs pattern over text with the conversions above, stopping where the
// scan stops; the targets after that point are untouched.
void mqoscanfull(const char* text, const char* pattern, const mqoscantarget* targets, uint32_t count);

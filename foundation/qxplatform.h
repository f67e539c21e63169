// The operating-system calls the foundation needs beyond the C library:
// clocks, the console, and the file-system steps of a safe whole-file
// write. A port to another system replaces qxplatform.cpp only.
#pragma once
#include <cstdint>
#include <cstdio>

#include "foundation/qxslist.h"
#include "foundation/qxstring.h"

namespace qxplatform {

// A monotonic counter and its fixed frequency in ticks per second.
int64_t counter();
int64_t counterfrequency();

// The processor's time-stamp counter, or a monotonic clock in nanoseconds
// where the processor has none.
uint64_t timestampcounter();

// Writes the bytes to standard output and flushes, so that the text keeps
// its place among other output of the process.
void writeconsole(const void* bytes, uint64_t n);
// The same for standard error (last words before an abort).
void writeerror(const char* text);
// Whether standard error is a terminal (where progress may be shown).
bool erroristerminal();

// Longest file name accepted, in 16-bit units.
inline constexpr uint64_t maxnameunits = 1023;

// The file name as the system's zero-terminated native name. Refuses (false)
// an empty name, one over maxnameunits units and one holding a zero unit:
// each would otherwise name a different file than the caller meant.
bool nativename(const qxstring& name, qxslist<char>& out);

// fopen with a native name and a C mode string. A folder is never handed
// out as a file: reading one would fail on every read and never reach its end.
std::FILE* openfile(const char* nativename, const char* mode);

// Size of an open file by seeking to its end; -1 when it cannot seek.
int64_t lengthofopenfile(std::FILE* file);

// Whole-file replacement: the bytes go to a new temporary file in the
// target's folder, which is renamed over the target only once every byte
// has been written and synced. On any failure the target is untouched.
bool replacefile(const char* nativename, const void* bytes, uint64_t n);

}  // namespace qxplatform

// The command line's questions about the program itself (--help, -h,
// --version), answered without a conversion, and the usage text that both
// the answer and the run without a model name show.
#pragma once
#include <cstdint>

#include "foundation/qxhash.h"

// The usage lines, each with its line feed, in the order they are shown.
inline constexpr uint32_t mqousagelinecount = 4;
extern const qxhashedtext mqousagelines[mqousagelinecount];

// When argument asks about the program, prints the answer on standard
// output and returns true; the log is not opened and no file is touched.
// Any other argument returns false and prints nothing.
bool mqoanswerquestion(const char* argument);

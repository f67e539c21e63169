// Line handling of the MQO reader: the fixed-size 8-bit copy that the
// number scans run on, the two mends for current modeller files (unknown
// keyword groups, quoted names with blanks), and one reading function per
// kind of line. Everything here is a pure function of one line.
#pragma once
#include <cstdint>

#include "foundation/qxstring.h"

// The scans see at most the first mqoscanlimit units of a line.
inline constexpr uint64_t mqoscancopysize = 2048;
inline constexpr uint64_t mqoscanlimit = mqoscancopysize - 1;

struct mqoscancopy {
    char text[mqoscancopysize];
};

// Units below 128 as they are, every other unit as '?', then a zero.
void mqomakescancopy(const qxstring& line, mqoscancopy& copy);

// Every '(' and ')' becomes a blank, so "col(1 1 1 1)" scans as plain numbers.
void mqoblankparentheses(qxstring& line);

// Blanks every keyword group (a keyword directly followed by '(' up to its
// matching ')') from position from onwards whose keyword is not one the
// material scan knows; quoted text is left alone.
void mqoblankunknowngroups(qxstring& line, uint64_t from);

// A quoted span: the opening quote at open, the closing one at close.
struct mqoquotedspan {
    bool found = false;
    uint64_t open = 0;
    uint64_t close = 0;
};

// The span that opens at position open, when line[open] is a double quote
// and another one follows within the units the scans see.
mqoquotedspan mqofindquotedspan(const qxstring& line, uint64_t open);

// End (exclusive) of the token that starts at or after position from once
// blanks are skipped; a quoted span counts as part of one token.
uint64_t mqotokenend(const qxstring& line, uint64_t from);

// The name and the texture are the line's own units, the model's bytes;
// only the numbers come from the scan copy.
struct mqomaterialline {
    qxstring name;
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float alpha = 1.0f;
    qxstring texture;  // base name without directory and extension; may be empty
};

// One line of a "Material" chunk.
mqomaterialline mqoreadmaterialline(const qxstring& line);

// The name of an "Object " line, in the line's own units.
qxstring mqoreadobjectname(const qxstring& line);

// The count after the keyword of a chunk's first line; 0 when it does not scan.
int32_t mqoreadcount(const qxstring& line);

// Whether that count, as written, is a whole number that mqoreadcount cannot
// give as it is (2^31 or more, or below -2^31): it then reads the low 32 bits
// of the number (saturated at 64 bits), which may be negative or much smaller.
bool mqocountoutofrange(const qxstring& line);

// The smoothing angle of a "facet " line, in radians (32-bit arithmetic).
float mqoreadfacet(const qxstring& line);

// The three numbers of a vertex line; 0 for those that do not scan.
void mqoreadvertex(const qxstring& line, float xyz[3]);

// The size of the binary data that follows a line ending in "[B]" (blanks
// after it allowed), as in "Vector 8 [96]"; false when the line has none.
// A size too large for 64 bits reads as the largest one.
bool mqoreadbinarysize(const qxstring& line, uint64_t& bytes);

// One face line. The vertex indices and the material index are carried over
// from the previous face line when this one does not give them; n and the
// texture coordinates start afresh.
struct mqofaceline {
    int32_t n = 0;
    int32_t vertex[4] = {-1, -1, -1, -1};
    int32_t material = -1;
    float uv[8] = {};
};

// Fills face from the line; a corner count other than 3 or 4 leaves the
// indices as they were and only n tells the caller to skip the line.
void mqoreadface(const qxstring& line, mqofaceline& face);

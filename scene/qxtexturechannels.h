// The fixed table of texture channels a material can bind a texture to.
#pragma once
#include <cstdint>

#include "foundation/qxslist.h"
#include "foundation/qxstring.h"

struct qxtexturechannel {
    uint32_t index = 0;
    qxstring longname;
    uint32_t kind = 0;   // carried along, never interpreted here
    uint32_t group = 0;  // likewise
    uint64_t shortnamehash = 0;
    qxstring shortname;  // the only name ever looked up
};

inline constexpr uint32_t qxtexturechannelcount = 40;

// The 40 rows, built and checked on the first call, read-only afterwards.
const qxslist<qxtexturechannel>& qxtexturechannels();

// Position of the first row whose index differs from its position, or -1.
int64_t qxtexturechannels_firstmismatch(const qxslist<qxtexturechannel>& table);

// The self-check run on the freshly built table: on a mismatch it logs the
// stored index and the position and ends the process with exit code 13.
void qxtexturechannels_verify(const qxslist<qxtexturechannel>& table);

// The error line of a failed self-check, without ending the process.
void qxtexturechannels_reportmismatch(uint32_t storedindex, uint32_t position);

// First row whose short name equals name (case-sensitive), or null.
const qxtexturechannel* qxtexturechannel_find(const qxstring& name);

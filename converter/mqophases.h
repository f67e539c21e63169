// The converter's phases, as the phase timer (foundation/qxphasetimer.h)
// and the progress display count them. "read" covers the whole line loop
// with the smoothing and assembly inside it left out; the save's four steps
// are marked by savescene around the calls into the layers below.
#pragma once
#include <cstdint>

#include "foundation/qxphasetimer.h"

enum mqophase : qxphaseid {
    mqophase_read = 0,
    mqophase_smoothing,
    mqophase_assembly,
    mqophase_textdump,
    mqophase_serialisation,
    mqophase_compression,
    mqophase_filewrites,
    mqophasecount,
};
static_assert(mqophasecount <= qxphaselimit);

// A short lower-case name for tables: "read", "smoothing", "text dump" ...;
// "none" for anything else.
const char* mqophasename(qxphaseid phase);

#include "converter/mqophases.h"

namespace {

constexpr const char* names[mqophasecount] = {
    "read", "smoothing", "assembly", "text dump", "serialisation", "compression", "file writes",
};

}  // namespace

const char* mqophasename(qxphaseid phase) { return phase < mqophasecount ? names[phase] : "none"; }

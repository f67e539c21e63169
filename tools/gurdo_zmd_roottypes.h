// The types a scene file's root may have, found by the identifier in the
// file. A file names its root only by that identifier, so gurdo_zmd can fill
// and dump the trees of the types linked into it, and no others.
#pragma once
#include <cstdint>

#include "reflection/qxtypeinfo.h"

// Null for an identifier of no type this program knows.
const qxtypeinfo* gurdozmd_findroottype(uint64_t id);

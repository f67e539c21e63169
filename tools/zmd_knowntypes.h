// The record types gurdo_zmd can fill: every registered type of the scene
// model, with the bytes one object of it takes.
#pragma once
#include <cstdint>

#include "reflection/qxtypeinfo.h"

struct zmd_knowntype {
    const qxtypeinfo* type;  // null when the identifier is not known here
    uint64_t size;           // sizeof the record; 0 with a null type
};

// A file names its root only by the type's identifier, so only the trees of
// the types linked in here can be filled and dumped.
zmd_knowntype zmd_findtype(uint64_t id);

// The largest size of them all, for objects of a type not known here.
uint64_t zmd_largesttypesize();

#include "tools/zmd_treememory.h"

#include "foundation/qxstring.h"
#include "reflection/qxbasictypes.h"
#include "reflection/qxblocklayout.h"
#include "tools/zmd_knowntypes.h"

namespace {

// Heap blocks cost a little more than they hold.
constexpr uint64_t allocationoverhead = 16;

// A list element may sit in a list with half its room to spare, or be a
// pointee of its own; both are covered.
uint64_t objectcost(uint64_t type) {
    const zmd_knowntype known = zmd_findtype(type);
    const uint64_t size = known.type ? known.size : zmd_largesttypesize();
    return size + size / 2 + allocationoverhead;
}

// A string takes 8 bytes of the file at the least and a whole string record
// in memory, its units twice their bytes; a list of other values at most
// half again its data.
uint64_t valuecost(uint64_t type, uint64_t databytes) {
    if (type == qxtypeid_string8) {
        const uint64_t records = databytes / 8 * sizeof(qxstring);
        return records + records / 2 + 2 * databytes;
    }
    return 2 * databytes;
}

uint64_t saturatingadd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

}  // namespace

// Object blocks hold their members right after their head, so one pass
// that steps into every object and over every value visits every block.
uint64_t zmd_treememory(const uint8_t* block, uint64_t size) {
    uint64_t total = 0;
    for (uint64_t at = 0; size - at >= qxblockheadsize;) {
        const qxblockhead head = qxloadblockhead(block + at);
        if (!qxisbasictypeid(head.type)) {
            total = saturatingadd(total, objectcost(head.type));
            at += qxblockheadsize;
            continue;
        }
        if (head.extenta < qxblockheadsize || head.extentb < head.extenta || head.extentb > size - at)
            break;  // not a checked block
        total = saturatingadd(total, valuecost(head.type, head.extenta - qxblockheadsize));
        at += qxblockspan(head, true);
    }
    return total;
}

uint64_t zmd_defaultbudget(uint64_t filebytes) {
    const uint64_t scaled = filebytes > UINT64_MAX / zmd_budgetfactor ? UINT64_MAX : filebytes * zmd_budgetfactor;
    return scaled > zmd_budgetfloor ? scaled : zmd_budgetfloor;
}

uint64_t zmd_unwrapmemory(uint64_t filebytes, uint64_t treebytes) {
    return saturatingadd(saturatingadd(saturatingadd(filebytes, filebytes), treebytes), zmd_programmemory);
}

uint64_t zmd_processmemory(uint64_t filebytes, uint64_t treebytes, uint64_t objectbytes) {
    const uint64_t unwrap = zmd_unwrapmemory(filebytes, treebytes);
    const uint64_t fill = saturatingadd(saturatingadd(treebytes, objectbytes), zmd_programmemory);
    return unwrap > fill ? unwrap : fill;
}

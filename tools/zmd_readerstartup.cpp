#include "tools/zmd_readerstartup.h"

#include <mutex>

#include "foundation/qxlog.h"
#include "scene/qxxglstartupsteps.h"

namespace {

std::once_flag started;

void start() {
    // The programs' table, so the objects are destroyed at exit in the
    // same order as in the programs.
    const qxstartuptable table = qxxglstartupsteps();
    const qxstartup sequence(table.steps, table.count);
    // The reader explains a rejected file in a log line; the caller gets
    // the same in the result.
    qxlog::setfilename(qxstring());
}

}  // namespace

void zmd_readerstartup() { std::call_once(started, start); }

// The programs' start-up: the table of scene/qxxglstartupsteps.cpp, run while
// static objects are constructed, before main.
#include "scene/qxxglstartuporder.h"

#include "scene/qxxglstartupsteps.h"

namespace {

const qxstartuptable table = qxxglstartupsteps();
const qxstartup sequence(table.steps, table.count);

}  // namespace

const qxstartup& qxstartuporder() { return sequence; }

// The programs' static start-up sequence: the foundation's steps and the
// scene's, in one table that both programs link. Each program's main
// references it so that the linker keeps the table's object file.
#pragma once
#include "foundation/qxstartup.h"

const qxstartup& qxstartuporder();

// The program's static start-up sequence. main references it so that the
// linker keeps the sequence's object file in the program.
#pragma once
#include "foundation/qxstartup.h"

const qxstartup& qxstartuporder();

#include "tools/zmd_commands.h"
int zmd_view(const zmd_args&, const qxstring&) { return zmd_exitusage; }

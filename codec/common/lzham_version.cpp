#include "codec/lzham.h"

extern "C" lzham_uint32 lzham_get_version(void) { return LZHAM_DLL_VERSION; }

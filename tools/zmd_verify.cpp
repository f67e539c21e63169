// The verify command: one status line per file.
#include <cstdio>

#include "tools/zmd_commands.h"

int zmd_verify(const zmd_args& args, const qxstring& key) {
    int exitcode = zmd_exitok;
    for (const char* path : args.files) {
        zmd_loaded loaded;
        zmd_load(path, key, zmd_depth::check, args.maxmemory, loaded);
        std::printf("%s: %s\n", path, zmd_statusline(loaded).c_str());
        if (!loaded.whole() || loaded.info.treeskipped) exitcode = zmd_exitdamaged;
    }
    return exitcode;
}

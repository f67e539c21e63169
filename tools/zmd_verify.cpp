// The verify command: one status line per file, or one JSON document.
#include <cstdio>

#include "tools/zmd_commands.h"
#include "tools/zmd_filejson.h"

int zmd_verify(const zmd_args& args, const qxstring& key) {
    int exitcode = zmd_exitok;
    std::string records;
    zmd_filetotals totals;
    for (const char* path : args.files) {
        zmd_loaded loaded;
        zmd_load(path, key, zmd_depth::check, args.maxmemory, loaded);
        if (args.json)
            records += (records.empty() ? "" : ",\n") + zmd_verifyjson(path, loaded, totals);
        else
            std::printf("%s: %s\n", path, zmd_statusline(loaded).c_str());
        if (!loaded.whole() || loaded.info.treeskipped) exitcode = zmd_exitdamaged;
    }
    if (args.json) std::fputs(zmd_filesjson(records, totals, false).c_str(), stdout);
    return exitcode;
}

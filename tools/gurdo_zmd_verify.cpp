/*
 * Checks every file given and prints a line for each; one damaged file sets the exit code without
 * stopping the rest.
 */
#include <cstdio>

#include "tools/gurdo_zmd_commands.h"

int gurdozmd_verify(const gurdozmd_args& args, const qxstring& key) {
    int exitcode = gurdozmd_exitok;
    for (const char* path : args.files) {
        gurdozmd_loaded loaded;
        gurdozmd_load(path, key, loaded);
        std::printf("%s: %s\n", path, gurdozmd_statusline(loaded).c_str());
        if (!loaded.whole()) exitcode = gurdozmd_exitdamaged;
    }
    return exitcode;
}

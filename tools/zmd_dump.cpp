#include <cstdio>

#include "reflection/qxpropertiestext.h"
#include "tools/zmd_commands.h"

namespace {

bool writepiece(void* context, const uint8_t* bytes, uint64_t n) {
    return std::fwrite(bytes, 1, n, static_cast<std::FILE*>(context)) == n;
}

// The same bytes the converter's text writer puts into its .zmd.txt, the
// text form as UTF-8, written as it is made: only the writer's buffer is
// held beside the tree.
bool writetext(std::FILE* f, qxtyped_pointer tree) {
    qxtextout out({f, writepiece});
    qxpropertiestext(out, tree);
    return out.finish();
}

bool writedump(const char* output, qxtyped_pointer tree) {
    if (!output) return writetext(stdout, tree) && std::fflush(stdout) == 0;
    std::FILE* f = std::fopen(output, "wb");
    if (!f) return false;
    const bool written = writetext(f, tree);
    return (std::fclose(f) == 0) && written;
}

}  // namespace

int zmd_dump(const zmd_args& args, const qxstring& key) {
    const char* path = args.files[0];
    zmd_loaded loaded;
    if (!zmd_loadtree(path, key, args.maxmemory, "not dumped", loaded)) return zmd_exitdamaged;
    if (!loaded.roottype) {
        std::fprintf(stderr, "gurdo_zmd: %s: %s; nothing to dump\n", path, zmd_statusline(loaded).c_str());
        return zmd_exitdamaged;
    }
    if (!writedump(args.output, loaded.tree())) {
        std::fprintf(stderr, "gurdo_zmd: cannot write %s\n", args.output ? args.output : "standard output");
        return zmd_exitdamaged;
    }
    return zmd_exitok;
}

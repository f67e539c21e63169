#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "reflection/qxpropertiestext.h"
#include "reflection/qxtextout.h"
#include "tools/zmd_commands.h"
#include "tools/zmd_pathtext.h"
#include "tools/zmd_placefile.h"

namespace {

bool writepiece(void* context, const uint8_t* bytes, uint64_t n) {
    return std::fwrite(bytes, 1, n, static_cast<std::FILE*>(context)) == n;
}

bool writestaged(void* context, const uint8_t* bytes, uint64_t n) {
    return static_cast<qxstagedstream*>(context)->write(bytes, n);
}

// The same bytes the converter's text writer puts into its .zmd.txt, the
// text form as UTF-8, written as it is made: only the writer's buffer is
// held beside the tree.
bool writetext(qxtextsink sink, qxtyped_pointer tree) {
    qxtextout out(sink);
    qxpropertiestext(out, tree);
    return out.finish();
}

// A named output is staged and renamed over its target, as the converter
// replaces its own, so an interrupted dump leaves the old file and a FIFO
// or device of that name is refused.
bool writedump(const char* output, qxtyped_pointer tree, std::string& reason) {
    if (!output || zmd_isstdstream(output)) return writetext({stdout, writepiece}, tree) && std::fflush(stdout) == 0;
    qxstagedfiles files;
    qxstagedstream stream;
    errno = 0;
    if (files.open(zmd_qxname(zmd_path(output)), stream) && writetext({&stream, writestaged}, tree) &&
        files.close(stream) && files.commit())
        return true;
    reason = zmd_placefailure(output, qxlinks::follow, errno);
    return false;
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
    std::string reason;
    if (!writedump(args.output, loaded.tree(), reason)) {
        if (reason.empty()) reason = std::strerror(errno);
        std::fprintf(stderr, "gurdo_zmd: cannot write %s: %s\n",
                     args.output && !zmd_isstdstream(args.output) ? args.output : "standard output", reason.c_str());
        return zmd_exitdamaged;
    }
    return zmd_exitok;
}

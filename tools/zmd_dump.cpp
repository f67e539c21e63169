#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "reflection/qxpropertiestext.h"
#include "tools/zmd_commands.h"
#include "tools/zmd_pathtext.h"
#include "tools/zmd_placefile.h"

namespace {

bool writebytes(std::FILE* f, const qxslist<uint8_t>& bytes) {
    return std::fwrite(bytes.data, 1, bytes.count, f) == bytes.count;
}

// The same bytes the converter's text writer puts into its .zmd.txt: the
// text form encoded as UTF-8. A named output is staged and renamed over
// its target, as the converter replaces its own, so an interrupted dump
// leaves the old file and a FIFO or device of that name is refused.
bool writedump(const char* output, const qxstring& text, std::string& reason) {
    qxslist<uint8_t> bytes;
    if (text.toutf8(bytes, false) != 0) {
        reason = "the text ends inside a surrogate pair";
        return false;
    }
    if (!output) return writebytes(stdout, bytes) && std::fflush(stdout) == 0;
    qxstagedfiles files;
    qxstagedstream stream;
    errno = 0;
    if (files.open(zmd_qxname(zmd_path(output)), stream) && stream.write(bytes.data, bytes.count) &&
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
    qxstring text;
    qxpropertiestext(text, loaded.tree());
    std::string reason;
    if (!writedump(args.output, text, reason)) {
        if (reason.empty()) reason = std::strerror(errno);
        std::fprintf(stderr, "gurdo_zmd: cannot write %s: %s\n", args.output ? args.output : "standard output",
                     reason.c_str());
        return zmd_exitdamaged;
    }
    return zmd_exitok;
}

/*
 * Writes the property tree of one file as text, to the named output or to standard output.
 * zmd_dump loads the tree, formats it into a string and passes that to writedump for encoding and
 * writing. A failure at any of these steps returns the exit code for damage.
 */
#include <cstdio>

#include "reflection/qxpropertiestext.h"
#include "tools/zmd_commands.h"

namespace {

bool writebytes(std::FILE* f, const qxslist<uint8_t>& bytes) {
    return std::fwrite(bytes.data, 1, bytes.count, f) == bytes.count;
}

// The same bytes the converter's text writer puts into its .zmd.txt: the
// text form encoded as UTF-8.
bool writedump(const char* output, const qxstring& text) {
    qxslist<uint8_t> bytes;
    // Encoding comes before fopen, so a failure here leaves an existing output file untouched.
    if (text.toutf8(bytes, false) != 0) return false;
    // The flush brings out write errors that buffering would hide until exit.
    if (!output) return writebytes(stdout, bytes) && std::fflush(stdout) == 0;
    std::FILE* f = std::fopen(output, "wb");
    if (!f) return false;
    const bool written = writebytes(f, bytes);
    // Closing comes first in the expression, so the file is closed even after a failed write.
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
    qxstring text;
    qxpropertiestext(text, loaded.tree());
    if (!writedump(args.output, text)) {
        std::fprintf(stderr, "gurdo_zmd: cannot write %s\n", args.output ? args.output : "standard output");
        return zmd_exitdamaged;
    }
    return zmd_exitok;
}

// Writes a scene file whose tree declares N empty geometries: 32 bytes each
// in the tree, a whole geometry record each once filled, and next to nothing
// once compressed. It measures what the reading commands hold for a file
// that states far more than it carries (docs/benchmarks.md), run by hand:
//
//     zmdbomb OUT.zmd [N] [lzham|deflate]     (N defaults to 30000000)
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "reflection/qxblocklayout.h"
#include "reflection/qxcompress.h"
#include "reflection/qxcrc32.h"
#include "reflection/qxfile_compressed.h"
#include "reflection/qxproperties.h"
#include "scene/qxxglexport.h"

namespace {

void appendhead(qxslist<uint8_t>& bytes, const qxblockhead& head) {
    uint8_t at[qxblockheadsize];
    qxstoreblockhead(at, head);
    bytes.append(at, qxblockheadsize);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: zmdbomb OUT.zmd [N] [lzham|deflate]\n");
        return 2;
    }
    const uint64_t n = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 30000000;
    const bool deflate = argc > 3 && std::strcmp(argv[3], "deflate") == 0;
    const uint64_t scene = qxtypeof<qxxglscene_impexp>()->id, geometry = qxtypeof<qxxglgeometry_impexp>()->id;
    const uint64_t list = qxhashof("geometry_list");
    qxslist<uint8_t> tree;
    tree.reserve(64 + 32 * n);
    appendhead(tree, {scene, qxblocktag_object, 64 + 32 * n, qxblockheadsize});
    appendhead(tree, {geometry, list, 32 + 32 * n, qxblockheadsize});
    for (uint64_t i = 0; i < n; ++i) appendhead(tree, {geometry, list, qxblockheadsize, qxblockheadsize});

    qxfile_compressed record;
    const uint32_t method = deflate ? qxcompress::method_deflate : qxcompress::method_lzham;
    if (!qxcompress::compress(tree, record.Compressed, method, 3, qxpropertydictlog2)) return 1;
    record.SizeUncompressed = tree.count;
    record.SizeCompressed = record.Compressed.count;
    record.ChecksumUncompressed = qxcrc32(tree.data, tree.count);
    record.ChecksumCompressed = qxcrc32(record.Compressed.data, record.Compressed.count);
    qxpropertywriter writer;
    if (!qxwriteproperties(writer, qxstring(argv[1]), {qxtypeof<qxfile_compressed>(), &record}, 0, qxstring()))
        return 1;
    std::printf("%s: %llu geometries, tree %llu bytes\n", argv[1], static_cast<unsigned long long>(n),
                static_cast<unsigned long long>(tree.count));
    return 0;
}

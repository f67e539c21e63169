#include "reflection/qxfile_compressed.h"

#include "reflection/qxtyperegistration.h"

// The member-name hashes are what files carry; they must never drift.
static_assert(qxhashof("SizeUncompressed") == 0xe014b2ea6efa52ceull);
static_assert(qxhashof("SizeCompressed") == 0xa08f53b2ac520083ull);
static_assert(qxhashof("ChecksumUncompressed") == 0x7c0d820a3f615ae8ull);
static_assert(qxhashof("ChecksumCompressed") == 0x9ce2efab6ae05f19ull);
static_assert(qxhashof("Compressed") == 0x34f2f18984d8b79cull);

template <>
const qxtypeinfo* qxtypeof<qxfile_compressed>() {
    static const qxtypedescriptor<qxfile_compressed> type(
        qxtypeid_qxfile_compressed, qxht("qxfile_compressed"), [](auto& r) {
            r.variable(qxht("SizeUncompressed"), &qxfile_compressed::SizeUncompressed);
            r.variable(qxht("SizeCompressed"), &qxfile_compressed::SizeCompressed);
            r.variable(qxht("ChecksumUncompressed"), &qxfile_compressed::ChecksumUncompressed);
            r.variable(qxht("ChecksumCompressed"), &qxfile_compressed::ChecksumCompressed);
            r.list(qxht("Compressed"), &qxfile_compressed::Compressed);
        });
    return &type;
}

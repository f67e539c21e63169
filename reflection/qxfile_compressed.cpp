/*
 * Describes the wrapper record of compressed files to the reflection system, so that the ordinary
 * property writer can store it like any other object. The assertions tie each member name to the
 * hash fixed in the block layout, so a renamed member stops the build instead of changing the file
 * format.
 */
#include "reflection/qxfile_compressed.h"

#include "reflection/qxtyperegistration.h"

// The member-name hashes are what files carry: the names must give the
// hashes of the layout.
static_assert(qxhashof("SizeUncompressed") == qxrecord_sizeuncompressed.name);
static_assert(qxhashof("SizeCompressed") == qxrecord_sizecompressed.name);
static_assert(qxhashof("ChecksumUncompressed") == qxrecord_checksumuncompressed.name);
static_assert(qxhashof("ChecksumCompressed") == qxrecord_checksumcompressed.name);
static_assert(qxhashof("Compressed") == qxrecord_compressed.name);

// The descriptor is a function-local static, built on the first call and shared by later ones, so
// the returned pointer stays valid.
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

// The reader library behind include/gurdo/zmd.h: zmd_load as gurdo_zmd
// verify and info run it, with the result turned into plain data.
#include "gurdo/zmd.h"

#include <iterator>

#include "foundation/qxassert.h"
#include "scene/qxxglexport.h"
#include "tools/zmd_load.h"
#include "tools/zmd_readerscene.h"
#include "tools/zmd_readerstartup.h"
#include "tools/zmd_statusline.h"

namespace {

// The reader's statuses keep their values in the public enumeration.
constexpr bool samestatus(gurdo::zmd_status ours, qxreadstatus reader) {
    return static_cast<uint32_t>(ours) == static_cast<uint32_t>(reader);
}
// describe casts the reader's status by number. An entry inserted ahead of one of these in only
// one of the enumerations shifts its value and stops the build here.
static_assert(samestatus(gurdo::zmd_status::unreadable, qxreadstatus::unreadable));
static_assert(samestatus(gurdo::zmd_status::keyneeded, qxreadstatus::keyneeded));
static_assert(samestatus(gurdo::zmd_status::badcompressedchecksum, qxreadstatus::badcompressedchecksum));
static_assert(samestatus(gurdo::zmd_status::badrootblock, qxreadstatus::badrootblock));
static_assert(samestatus(gurdo::zmd_status::toodeep, qxreadstatus::toodeep));

// Indexed by the value of zmd_status, so the order must follow that enumeration. The assertion
// below compares only the number of names, not their order.
constexpr const char* statusnames[] = {
    "ok",
    "unreadable",
    "badfileblock",
    "badrecord",
    "badsizes",
    "keyneeded",
    "badcompressedchecksum",
    "decompressionfailed",
    "baduncompressedchecksum",
    "badrootblock",
    "wrongroottype",
    "badblock",
    "typemismatch",
    "badvalue",
    "toodeep",
    "notascene",
    "overbudget",
};
static_assert(std::size(statusnames) == static_cast<size_t>(gurdo::zmd_status::overbudget) + 1);

qxstring keytext(const gurdo::zmd_options& options) {
    qxstring key;
    if (!options.key) return key;
    // Unsigned bytes keep 0x80 and above from being sign-extended: 0xE9 becomes the unit 0x00E9.
    // The loop goes by keylength, so a zero byte does not end the key.
    const auto* bytes = static_cast<const uint8_t*>(options.key);
    for (size_t i = 0; i < options.keylength; ++i) key.appendunit(bytes[i]);
    return key;
}

void describe(const zmd_loaded& loaded, gurdo::zmd_result& result) {
    result.message = zmd_statusline(loaded, zmd_hints::library);
    if (!loaded.whole()) {
        result.status = static_cast<gurdo::zmd_status>(loaded.status);
    } else if (loaded.overbudget) {
        result.status = gurdo::zmd_status::overbudget;
        result.message = "not read: " + zmd_overbudgetline(loaded, zmd_hints::library);
    } else if (loaded.roottype != qxtypeof<qxxglscene_impexp>()) {
        result.status = gurdo::zmd_status::notascene;
        if (loaded.roottype) {
            result.message = "whole, but its root is a " +
                             std::string(loaded.roottype->name.text, loaded.roottype->name.length) + ", not a scene";
        }
    } else {
        result.status = gurdo::zmd_status::ok;
    }
}

gurdo::zmd_result readsource(const zmd_source& source, const gurdo::zmd_options& options) {
    zmd_readerstartup();
    gurdo::zmd_result result;
    zmd_loaded loaded;
    zmd_load(source, keytext(options), zmd_depth::tree, options.maxmemory, loaded);
    describe(loaded, result);
    if (result.ok()) result.scene = zmd_plainscene(*static_cast<const qxxglscene_impexp*>(loaded.root));
    return result;
}

}  // namespace

namespace gurdo {

const char* zmd_statusname(zmd_status status) {
    const auto i = static_cast<uint32_t>(status);
    // The unsigned cast lets one comparison cover both ends: a negative value turns into a huge
    // one and gives "unknown", as does 17, the first past the table.
    return i < sizeof statusnames / sizeof statusnames[0] ? statusnames[i] : "unknown";
}

zmd_result zmd_read(const char* path, const zmd_options& options) {
    qxassert(path != nullptr);
    return readsource(zmd_source{path}, options);
}

zmd_result zmd_read(const void* bytes, size_t size, const zmd_options& options) {
    qxassert(bytes != nullptr || size == 0);
    // A source without bytes would be read from its path.
    static const uint8_t empty = 0;
    zmd_source source{"in memory", bytes ? static_cast<const uint8_t*>(bytes) : &empty, bytes ? size : 0};
    return readsource(source, options);
}

const char* zmd_version() { return QX_VERSION; }

}  // namespace gurdo

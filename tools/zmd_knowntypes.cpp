/*
 * Finds the descriptor and object size for a type identifier by walking a fixed table. Both public
 * functions read that table and nothing else, so a type added there is known to both at once, and
 * a type left out has its files reported as not known.
 */
#include "tools/zmd_knowntypes.h"

#include "reflection/qxfile_compressed.h"
#include "scene/qxtexturebinding.h"
#include "scene/qxtexturevalue.h"
#include "scene/qxxglanimation.h"
#include "scene/qxxglexport.h"
#include "scene/qxxglruntime.h"

namespace {

// Holds the function that returns the descriptor, not its result, which lets the table be a
// compile-time constant; the descriptor is fetched during a search.
struct entry {
    const qxtypeinfo* (*type)();
    uint64_t size;
};

// Takes function and size from the same T, so the two cannot disagree.
template <typename T>
constexpr entry of() {
    return {qxtypeof<T>, sizeof(T)};
}

// The export scene first: it is what the converter writes.
constexpr entry types[] = {
    of<qxxglscene_impexp>(),
    of<qxxglmaterial_impexp>(),
    of<qxxglgeometry_impexp>(),
    of<qxxglpatch_impexp>(),
    of<qxxglgeometry_reference_impexp>(),
    of<qxxglgeometry_virtual_impexp>(),
    of<qx_qxtexture_index_pair_impexp>(),
    of<qx_shader_fixed_uniform_impexp>(),
    of<qxxglscene>(),
    of<qxxglmaterial>(),
    of<qxxglgeometry>(),
    of<qxxglgeometry_reference>(),
    of<qxxglgeometry_virtual>(),
    of<qxxglpatch>(),
    of<qxxglmesh>(),
    of<qxxface>(),
    of<qx_shader_fixed_uniform>(),
    of<qx_qxtexture_index_pair>(),
    of<qxtexturevalue>(),
    of<qxxgl_animation>(),
    of<qxxgl_animation_sequence>(),
    of<qxxgl_animation_bone>(),
    of<qxxgl_animation_frame>(),
    of<qxfile_compressed>(),
};

}  // namespace

zmd_knowntype zmd_findtype(uint64_t id) {
    for (const entry& e : types) {
        const qxtypeinfo* t = e.type();
        if (t->id == id) return {t, e.size};
    }
    return {nullptr, 0};
}

uint64_t zmd_largesttypesize() {
    uint64_t largest = 0;
    for (const entry& e : types) largest = e.size > largest ? e.size : largest;
    return largest;
}

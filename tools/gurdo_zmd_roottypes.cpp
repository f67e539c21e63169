/*
 * Finds the type info for a root id by walking a fixed table of accessor functions. A type can be
 * loaded as a root only if it is listed in that table, so a new one needs its entry there.
 */
#include "tools/gurdo_zmd_roottypes.h"

#include "reflection/qxfile_compressed.h"
#include "scene/qxtexturebinding.h"
#include "scene/qxtexturevalue.h"
#include "scene/qxxglanimation.h"
#include "scene/qxxglexport.h"
#include "scene/qxxglruntime.h"

namespace {

using accessor = const qxtypeinfo* (*)();

// Every registered record type of the scene model, the export scene first:
// it is what the converter writes.
constexpr accessor roottypes[] = {
    qxtypeof<qxxglscene_impexp>,
    qxtypeof<qxxglmaterial_impexp>,
    qxtypeof<qxxglgeometry_impexp>,
    qxtypeof<qxxglpatch_impexp>,
    qxtypeof<qxxglgeometry_reference_impexp>,
    qxtypeof<qxxglgeometry_virtual_impexp>,
    qxtypeof<qx_qxtexture_index_pair_impexp>,
    qxtypeof<qx_shader_fixed_uniform_impexp>,
    qxtypeof<qxxglscene>,
    qxtypeof<qxxglmaterial>,
    qxtypeof<qxxglgeometry>,
    qxtypeof<qxxglgeometry_reference>,
    qxtypeof<qxxglgeometry_virtual>,
    qxtypeof<qxxglpatch>,
    qxtypeof<qxxglmesh>,
    qxtypeof<qxxface>,
    qxtypeof<qx_shader_fixed_uniform>,
    qxtypeof<qx_qxtexture_index_pair>,
    qxtypeof<qxtexturevalue>,
    qxtypeof<qxxgl_animation>,
    qxtypeof<qxxgl_animation_sequence>,
    qxtypeof<qxxgl_animation_bone>,
    qxtypeof<qxxgl_animation_frame>,
    qxtypeof<qxfile_compressed>,
};

}  // namespace

const qxtypeinfo* gurdozmd_findroottype(uint64_t id) {
    // The table holds function addresses, which lets it be constexpr; a type info is fetched when
    // the search reaches it. The first match wins, so an export scene is found at the first step.
    for (accessor type : roottypes) {
        const qxtypeinfo* t = type();
        if (t->id == id) return t;
    }
    return nullptr;
}

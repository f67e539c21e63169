/*
 * Brings the scene's process-wide objects into being by calling the functions that hold them as
 * local statics. The results are discarded, because the first call's construction is the purpose;
 * calling a step again builds no second descriptor.
 */
#include "scene/qxxglstartup.h"

#include "scene/qxtexturebinding.h"
#include "scene/qxtexturehandle.h"
#include "scene/qxtexturevalue.h"
#include "scene/qxxglanimation.h"
#include "scene/qxxglexport.h"
#include "scene/qxxglruntime.h"

namespace qxxglstartup {

void textureregistry() { qxtextureregistry::instance(); }

// The order of the calls matters for lifetime: local statics are destroyed in the reverse of the
// order in which their construction finished.
void runtimetypes() {
    qxtypeof<qx_shader_fixed_uniform>();
    qxtypeof<qxxface>();
    qxtypeof<qxxglmesh>();
    qxtypeof<qxxglpatch>();
    qxtypeof<qxxglgeometry>();
    qxtypeof<qxxglgeometry_reference>();
    qxtypeof<qxxglgeometry_virtual>();
    qxtypeof<qxxglmaterial>();
    qxtypeof<qxxglscene>();
    qxtypeof<qxtexturevalue>();
    qxtypeof<qx_qxtexture_index_pair>();
}

// Element types come before the types that contain them, from frame up to animation.
void animationtypes() {
    qxtypeof<qxxgl_animation_frame>();
    qxtypeof<qxxgl_animation_bone>();
    qxtypeof<qxxgl_animation_sequence>();
    qxtypeof<qxxgl_animation>();
}

// The scene type comes last, after the record types its lists refer to.
void exporttypes() {
    qxtypeof<qx_shader_fixed_uniform_impexp>();
    qxtypeof<qx_qxtexture_index_pair_impexp>();
    qxtypeof<qxxglgeometry_impexp>();
    qxtypeof<qxxglgeometry_reference_impexp>();
    qxtypeof<qxxglgeometry_virtual_impexp>();
    qxtypeof<qxxglmaterial_impexp>();
    qxtypeof<qxxglpatch_impexp>();
    qxtypeof<qxxglscene_impexp>();
}

}  // namespace qxxglstartup

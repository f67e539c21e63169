/*
 * Fills and tears down export records. Texture pairs and geometries copy their inputs when
 * constructed, while the scene creates materials on the heap and frees them in its destructor.
 */
#include "scene/qxxglexport.h"

#include <utility>

// Wrap value 0 becomes true and other values false: wrap_s 0 with wrap_t 1 gives repeat_s true and
// repeat_t false.
qx_qxtexture_index_pair_impexp::qx_qxtexture_index_pair_impexp(qxstring channelname, const qxtexturehandle& shared)
    : channel(std::move(channelname)),
      name(shared.name()),
      repeat_s(shared.wrap_s() == 0),
      repeat_t(shared.wrap_t() == 0),
      uvscaling(shared.uvscaling()),
      texture(shared) {}

qxxglgeometry_impexp::qxxglgeometry_impexp(int32_t geometryid, qxstring geometryname, const qxmatrix4d& world,
                                           const qxmatrix4d& local)
    : id(geometryid), name(std::move(geometryname)), matrix(world), matrix_local(local) {}

// The body runs before the member lists are destroyed, so patches in geometry_list briefly hold a
// material_ref to a freed material. Nothing in patch destruction may follow that pointer.
qxxglscene_impexp::~qxxglscene_impexp() {
    for (qxxglmaterial_impexp* material : material_list) qxdeleteobject(material);
}

// Names are not compared with those already in the list, so two calls with the same name give two
// materials.
qxxglmaterial_impexp* qxxglscene_impexp::addmaterial(qxstring materialname) {
    qxxglmaterial_impexp* material =
        qxnewobject<qxxglmaterial_impexp>("qxtypeinfo::createobject", std::move(materialname));
    material_list.push(material);
    return material;
}

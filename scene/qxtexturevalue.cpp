/*
 * Gives a texture value its readable type and target names and registers the members that describe
 * its image. The names come from two fixed tables indexed by numeric id. The registration exposes
 * the copied texts and not the ids, so updatenames has to run after an id changes and before the
 * members are read.
 */
#include "scene/qxtexturevalue.h"

#include <utility>

#include "reflection/qxtyperegistration.h"

// The position is the type_id: 2 gives "type_rgba". Inserting a name in the middle shifts the ids
// after it, and a name too few leaves a null pointer at the end.
const char* const qxtexturetypenames[qxtexturetypecount] = {
    "type_r",
    "type_rg",
    "type_rgba",
    "type_r_32f",
    "type_rg_32f",
    "type_rgb_32f",
    "type_rgba_32f",
    "type_r_16f",
    "type_rg_16f",
    "type_rgba_16f",
    "type_rgb_s3tc_dxt1",
    "type_rgba_s3tc_dxt3",
    "type_rgba_s3tc_dxt5",
    "type_rgba_s3tc_dxt1",
    "type_r_rgtc1",
    "type_rg_rgtc2",
    "type_rgb_pvrtc_4bppv1",
    "type_rgba_pvrtc_4bppv1",
    "type_rgb_pvrtc_2bppv1",
    "type_rgba_pvrtc_2bppv1",
    "type_rgb_etc1",
    "type_rgb_etc2",
    "type_rgba_etc2",
    "type_depthmap",
    "type_depthmap_stencil",
    "type_r_8ui",
    "type_buffer",
};

const char* const qxtexturetargetnames[qxtexturetargetcount] = {
    "target_2d", "target_3d", "target_cubemap", "target_2d_array", "target_1d", "target_buffer",
};

qxtexturevalue::qxtexturevalue(uint32_t extramode, uint32_t wraps, uint32_t wrapt, float scaling, uint8_t extraflag,
                               float extrascale, qxstring sourcename, qxstring texturename)
    : extra_mode(extramode),
      wrap_s(wraps),
      wrap_t(wrapt),
      uvscaling(scaling),
      extra_scale(extrascale),
      extra_flag(extraflag),
      source_name(std::move(sourcename)),
      name(std::move(texturename)) {
    updatenames();
}

void qxtexturevalue::updatenames() {
    // The unsigned comparison also turns away negative ids. An id outside its table leaves the
    // earlier text in place.
    if (static_cast<uint32_t>(target_id) < qxtexturetargetcount) target = qxstring(qxtexturetargetnames[target_id]);
    if (static_cast<uint32_t>(type_id) < qxtexturetypecount) type = qxstring(qxtexturetypenames[type_id]);
}

template <>
const qxtypeinfo* qxtypeof<qxtexturevalue>() {
    using T = qxtexturevalue;
    static const qxtypedescriptor<T> type(qxht("qxtexturevalue"), [](auto& r) {
        r.variable(qxht("type"), &T::type);
        r.variable(qxht("target"), &T::target);
        r.variable(qxht("width"), &T::width);
        r.variable(qxht("height"), &T::height);
        r.variable(qxht("depth"), &T::depth);
        r.variable(qxht("nummipmap"), &T::nummipmap);
        r.list(qxht("data"), &T::data);
    });
    return &type;
}

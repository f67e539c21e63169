/*
 * Builds the property descriptors of the four animation records. The records nest: an animation
 * holds bones and sequences, and both of those hold frames. A descriptor is a function-local
 * static, constructed by the first qxtypeof call for its type; later calls return the same
 * address.
 */
#include "scene/qxxglanimation.h"

#include "reflection/qxtyperegistration.h"

template <>
const qxtypeinfo* qxtypeof<qxxgl_animation_frame>() {
    using T = qxxgl_animation_frame;
    // The lambda takes its argument as auto&, so the member lines do not depend on the type of
    // object that receives them.
    static const qxtypedescriptor<T> type(qxht("qxxgl_animation_frame"), [](auto& r) {
        r.variable(qxht("time"), &T::time);
        r.variable(qxht("position"), &T::position);
        r.variable(qxht("orientation"), &T::orientation);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<qxxgl_animation_bone>() {
    using T = qxxgl_animation_bone;
    // base_position is a single frame held by value, so it is a variable, while frame_data_list is
    // a list of that same frame type.
    static const qxtypedescriptor<T> type(qxht("qxxgl_animation_bone"), [](auto& r) {
        r.variable(qxht("id"), &T::id);
        r.variable(qxht("base_position"), &T::base_position);
        r.list(qxht("frame_data_list"), &T::frame_data_list);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<qxxgl_animation_sequence>() {
    using T = qxxgl_animation_sequence;
    static const qxtypedescriptor<T> type(qxht("qxxgl_animation_sequence"), [](auto& r) {
        r.list(qxht("geometry_name_list"), &T::geometry_name_list);
        r.variable(qxht("geometry_name"), &T::geometry_name);
        r.list(qxht("frame_data_list"), &T::frame_data_list);
    });
    return &type;
}

template <>
const qxtypeinfo* qxtypeof<qxxgl_animation>() {
    using T = qxxgl_animation;
    // rate has no line here: an animation whose rate is 2.0 is written without it.
    static const qxtypedescriptor<T> type(qxht("qxxgl_animation"), [](auto& r) {
        r.variable(qxht("duration"), &T::duration);
        r.list(qxht("bone_list"), &T::bone_list);
        r.list(qxht("sequence_list"), &T::sequence_list);
    });
    return &type;
}

// Animation records of the graphics layer: registered at start-up so they
// can be created and written; the converter makes none.
#pragma once
#include <cstdint>

#include "foundation/qxslist.h"
#include "foundation/qxstring.h"
#include "reflection/qxbasictypes.h"
#include "reflection/qxtypeinfo.h"

struct qxxgl_animation_frame {
    double time = 0.0;
    qxvector3d position;
    qxquaterniond orientation;  // (1, 0, 0, 0)
};

struct qxxgl_animation_bone {
    uint32_t id = 0;
    qxxgl_animation_frame base_position;
    qxslist<qxxgl_animation_frame> frame_data_list;
};

struct qxxgl_animation_sequence {
    qxslist<qxstring> geometry_name_list;
    qxstring geometry_name;
    qxslist<uint32_t> geometry_index_list;  // not registered; carried along only
    qxslist<qxxgl_animation_frame> frame_data_list;
};

struct qxxgl_animation {
    double duration = 0.0;
    double rate = 1.0;  // not registered; carried along only
    qxslist<qxxgl_animation_bone> bone_list;
    qxslist<qxxgl_animation_sequence> sequence_list;
};

template <>
const qxtypeinfo* qxtypeof<qxxgl_animation_frame>();
template <>
const qxtypeinfo* qxtypeof<qxxgl_animation_bone>();
template <>
const qxtypeinfo* qxtypeof<qxxgl_animation_sequence>();
template <>
const qxtypeinfo* qxtypeof<qxxgl_animation>();

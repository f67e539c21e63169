// One texture's description: data type, target, size, sampling settings,
// names and data bytes.
#pragma once
#include <cstdint>

#include "foundation/qxslist.h"
#include "foundation/qxstring.h"
#include "reflection/qxtypeinfo.h"

enum qxtexturetype : uint32_t {
    qxtexturetype_r = 0,
    qxtexturetype_rg = 1,
    qxtexturetype_rgba = 2,
    qxtexturetype_r_32f = 3,
    qxtexturetype_rg_32f = 4,
    qxtexturetype_rgb_32f = 5,
    qxtexturetype_rgba_32f = 6,
    qxtexturetype_r_16f = 7,
    qxtexturetype_rg_16f = 8,
    qxtexturetype_rgba_16f = 9,
    qxtexturetype_rgb_s3tc_dxt1 = 10,
    qxtexturetype_rgba_s3tc_dxt3 = 11,
    qxtexturetype_rgba_s3tc_dxt5 = 12,
    qxtexturetype_rgba_s3tc_dxt1 = 13,
    qxtexturetype_r_rgtc1 = 14,
    qxtexturetype_rg_rgtc2 = 15,
    qxtexturetype_rgb_pvrtc_4bppv1 = 16,
    qxtexturetype_rgba_pvrtc_4bppv1 = 17,
    qxtexturetype_rgb_pvrtc_2bppv1 = 18,
    qxtexturetype_rgba_pvrtc_2bppv1 = 19,
    qxtexturetype_rgb_etc1 = 20,
    qxtexturetype_rgb_etc2 = 21,
    qxtexturetype_rgba_etc2 = 22,
    qxtexturetype_depthmap = 23,
    qxtexturetype_depthmap_stencil = 24,
    qxtexturetype_r_8ui = 25,
    qxtexturetype_buffer = 26,
};

enum qxtexturetarget : uint32_t {
    qxtexturetarget_2d = 0,
    qxtexturetarget_3d = 1,
    qxtexturetarget_cubemap = 2,
    qxtexturetarget_2d_array = 3,
    qxtexturetarget_1d = 4,
    qxtexturetarget_buffer = 5,
};

inline constexpr uint32_t qxtexturetypecount = 27;
inline constexpr uint32_t qxtexturetargetcount = 6;

// Name texts indexed by value.
extern const char* const qxtexturetypenames[qxtexturetypecount];
extern const char* const qxtexturetargetnames[qxtexturetargetcount];

struct qxtexturevalue {
    qxtexturetype type_id = qxtexturetype_rgba;
    qxtexturetarget target_id = qxtexturetarget_2d;
    qxstring type;
    qxstring target;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    uint32_t extra_mode = 0;
    uint32_t wrap_s = 1;  // 0: repeats along s
    uint32_t wrap_t = 1;  // 0: repeats along t
    float uvscaling = 1.0f;
    float extra_scale = 0.0f;
    uint8_t extra_flag = 1;
    int32_t nummipmap = 0;
    qxstring source_name;
    qxstring name;
    qxslist<uint8_t> data;

    qxtexturevalue() { updatenames(); }
    qxtexturevalue(uint32_t extramode, uint32_t wraps, uint32_t wrapt, float scaling, uint8_t extraflag,
                   float extrascale, qxstring sourcename, qxstring texturename);

    // A value is built in place and then moved into shared storage, never
    // copied; moving leaves the source's texts and data empty.
    qxtexturevalue(const qxtexturevalue&) = delete;
    qxtexturevalue& operator=(const qxtexturevalue&) = delete;
    qxtexturevalue(qxtexturevalue&& other) noexcept = default;
    qxtexturevalue& operator=(qxtexturevalue&&) = delete;

    // type and target from type_id and target_id; a number out of range
    // leaves its text as it was.
    void updatenames();
};

template <>
const qxtypeinfo* qxtypeof<qxtexturevalue>();

// The text property writer, over test-local types registered the way the
// scene types register.
#include <gtest/gtest.h>

#include <string>

#include "foundation/qxstring.h"
#include "reflection/qxpropertiestext.h"
#include "reflection/qxtyperegistration.h"

namespace {
std::string narrowed(const qxstring& s) {
    std::string out;
    for (uint64_t i = 0; i < s.length(); ++i) out.push_back(s[i] < 128 ? static_cast<char>(s[i]) : '?');
    return out;
}
}  // namespace

// ---- the worked example's types -----------------------------------------

struct qxxface {
    qxarray<uint32_t, 3> face{{0xffffffffu, 0xffffffffu, 0xffffffffu}};
};

struct qxxglmesh {
    qxslist<qxvector3f> point_list;
    qxslist<qxxface> face_list;
    qxslist<uint32_t> face_index_list;
};

template <> const qxtypeinfo* qxtypeof<qxxface>();
template <> const qxtypeinfo* qxtypeof<qxxglmesh>();

template <> const qxtypeinfo* qxtypeof<qxxface>() {
    static const qxtypedescriptor<qxxface> type(qxht("qxxface"), [](auto& r) {
        r.array(qxht("face"), &qxxface::face);
    });
    return &type;
}

template <> const qxtypeinfo* qxtypeof<qxxglmesh>() {
    static const qxtypedescriptor<qxxglmesh> type(qxht("qxxglmesh"), [](auto& r) {
        r.list(qxht("point_list"), &qxxglmesh::point_list);
        r.list(qxht("face_list"), &qxxglmesh::face_list);
        r.list(qxht("face_index_list"), &qxxglmesh::face_index_list);
    });
    return &type;
}

TEST(PropertiesText, WorkedExampleGivesTheListedLines) {
    qxxglmesh mesh;
    mesh.point_list.push(qxvector3f{0, 0, 0});
    mesh.point_list.push(qxvector3f{1, 0, 0.5f});
    mesh.face_list.add().face = qxarray<uint32_t, 3>{{0, 1, 2}};
    mesh.face_index_list.push(0);

    qxstring text;
    qxpropertiestext(text, {qxtypeof<qxxglmesh>(), &mesh});
    EXPECT_EQ(narrowed(text),
              "<[file][][]\n"
              "    <[qxxglmesh][][]\n"
              "        <[list_vector3_float32][point_list][(0 0 0) (1 0 0.5) ]>\n"
              "        <[list_qxxface][face_list][]\n"
              "            <[qxxface][element][0]\n"
              "                <[array_uint32][face][0 1 2 ]>\n"
              "            >\n"
              "        >\n"
              "        <[list_uint32][face_index_list][0 ]>\n"
              "    >\n"
              ">\n");
}

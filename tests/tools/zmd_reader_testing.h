// Helpers of the reader library's tests: what a result holds, in one line
// per material, geometry and patch, so two results compare as text.
#pragma once
#include <string>

#include "gurdo/zmd.h"

namespace gurdotest {

inline std::string describe(const gurdo::zmd_result& r) {
    std::string text = std::string(gurdo::zmd_statusname(r.status)) + ": " + r.message + "\n";
    for (const gurdo::zmd_material& m : r.scene.materials) {
        text += "material " + m.name;
        for (const gurdo::zmd_texturebinding& t : m.textures) text += " " + t.channel + "=" + t.texture;
        text += "\n";
    }
    const auto matrixtext = [](const gurdo::zmd_matrix& m) {
        std::string t;
        for (double v : m) t += " " + std::to_string(v);
        return t;
    };
    for (const gurdo::zmd_geometry& g : r.scene.geometries) {
        text += "geometry " + std::to_string(g.id) + " " + g.name + matrixtext(g.matrix) + ";" +
                matrixtext(g.localmatrix) + "\n";
        for (const gurdo::zmd_patch& p : g.patches) {
            text += "  patch material " + std::to_string(p.material) + ", " + std::to_string(p.vertexcount) +
                    " vertices, " + std::to_string(p.indices.size()) + " indices, stride " +
                    std::to_string(p.format.stride) + ":";
            for (const gurdo::zmd_attribute& a : p.format.attributes) {
                text += " " + a.name + "@" + std::to_string(a.offset) + "+" + std::to_string(a.size);
            }
            double sum = 0;
            for (float v : p.vertices) sum += v;
            text += ", sum " + std::to_string(sum) + "\n";
        }
    }
    for (const gurdo::zmd_reference& ref : r.scene.references) {
        text += "reference " + ref.name + " to " + std::to_string(ref.geometryid) + " " + ref.geometryname +
                matrixtext(ref.matrix) + "\n";
    }
    for (const gurdo::zmd_marker& marker : r.scene.markers)
        text += "marker " + marker.name + matrixtext(marker.matrix) + "\n";
    return text;
}

}  // namespace gurdotest

/*
 * Builds a synthetic model as text in one growing string, then optionally writes that string to
 * disk. The header and material list come first, then each object with its vertex list and face
 * list, then the closing Eof line. Nothing is random, so equal options give equal text. Face lines
 * refer to vertices by position, so the vertex order and the index arithmetic in the face loop
 * must change together.
 */
#include "bench/mqogen.h"

#include <cmath>
#include <cstdio>

namespace {

// Formats with fewer than three conversions are fine, since printf ignores surplus arguments. A
// formatted line must stay under 96 characters, because snprintf returns the full length even when
// it truncates.
void appendf(std::string& out, const char* format, double a, double b, double c) {
    char line[96];
    const int n = std::snprintf(line, sizeof line, format, a, b, c);
    out.append(line, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string materialchunk(uint32_t materials) {
    std::string out = "Material " + std::to_string(materials) + " {\n";
    for (uint32_t m = 0; m < materials; ++m) {
        out += "\t\"m" + std::to_string(m) +
               "\" shader(3) col(0.800 0.700 0.600 1.000) dif(0.800) amb(0.600) "
               "emi(0.000) spc(0.000) power(5.00) tex(\"tex/m" +
               std::to_string(m) + "_color.png\")\n";
    }
    return out + "}\n";
}

// One object: a grid of quads, columns columns wide, the last row partial,
// plus one triangle when the count is odd.
void appendobject(std::string& out, uint32_t index, uint64_t triangles, const mqogenoptions& options) {
    const uint64_t quads = triangles / 2;
    // For 7 triangles: 3 quads, 2 columns, 2 rows, stride 3, and 3 * 3 + 1 = 10 vertices. A
    // partial last row still gets its full line of vertices.
    const uint64_t columns = quads > 0 ? static_cast<uint64_t>(std::ceil(std::sqrt(double(quads)))) : 1;
    const uint64_t rows = quads > 0 ? (quads + columns - 1) / columns : 0;
    const uint64_t stride = columns + 1;
    const uint64_t vertices = stride * (rows + 1) + (triangles % 2 ? 1 : 0);

    out += "Object \"part" + std::to_string(index) + "\" {\n\tvisible 15\n\tshading 1\n";
    appendf(out, "\tfacet %.1f\n", options.facetdegrees, 0, 0);
    out += "\tvertex " + std::to_string(vertices) + " {\n";
    for (uint64_t r = 0; r <= rows; ++r) {
        for (uint64_t c = 0; c <= columns; ++c) {
            const double x = double(c) * 10.0, z = double(r) * 10.0;
            appendf(out, "\t\t%.4f %.4f %.4f\n", x, 20.0 * std::sin(x * 0.013) * std::cos(z * 0.017), z);
        }
    }
    if (triangles % 2) appendf(out, "\t\t%.4f %.4f %.4f\n", -10.0, 0.0, -10.0);
    out += "\t}\n\tface " + std::to_string(quads + triangles % 2) + " {\n";
    char line[192];
    for (uint64_t q = 0; q < quads; ++q) {
        const uint64_t r = q / columns, c = q % columns;
        const uint64_t v0 = r * stride + c, v1 = v0 + 1, v2 = v0 + stride + 1, v3 = v0 + stride;
        // Scales the column to a material index below the material count: with 10 columns and 4
        // materials, columns 0 to 2 take 0 and columns 3 and 4 take 1.
        const uint32_t material = static_cast<uint32_t>(c * options.materials / columns);
        const double u0 = double(c) / double(columns), u1 = double(c + 1) / double(columns);
        const double w0 = double(r) / double(rows), w1 = double(r + 1) / double(rows);
        // Corners go v0, v3, v2, v1, and the UV pairs follow that same order.
        const int n = std::snprintf(line, sizeof line,
                                    "\t\t4 V(%llu %llu %llu %llu) M(%u) UV(%.5f %.5f %.5f %.5f %.5f %.5f %.5f %.5f)\n",
                                    (unsigned long long)v0, (unsigned long long)v3, (unsigned long long)v2,
                                    (unsigned long long)v1, material, u0, w0, u0, w1, u1, w1, u1, w0);
        out.append(line, static_cast<size_t>(n));
    }
    if (triangles % 2) {
        // The extra vertex was written last, hence vertices - 1; vertices 0 and 1 exist even
        // without quads, as stride is at least 2.
        const int n = std::snprintf(line, sizeof line, "\t\t3 V(%llu 0 1) M(0) UV(0.5 0.5 0 0 1 0)\n",
                                    (unsigned long long)(vertices - 1));
        out.append(line, static_cast<size_t>(n));
    }
    out += "\t}\n}\n";
}

}  // namespace

std::string mqogenerate(const mqogenoptions& options) {
    std::string out = "Metasequoia Document\nFormat Text Ver 1.0\n\n";
    out.reserve(options.triangles * 48 + 4096);
    out += materialchunk(options.materials);
    const uint32_t objects = options.objects > 0 ? options.objects : 1;
    for (uint32_t o = 0; o < objects; ++o) {
        // The first objects absorb the remainder: 10 triangles over 3 objects give 4, 3 and 3.
        const uint64_t share = options.triangles / objects + (o < options.triangles % objects ? 1 : 0);
        appendobject(out, o, share, options);
    }
    return out + "Eof\n";
}

bool mqogeneratefile(const std::string& path, const mqogenoptions& options) {
    const std::string text = mqogenerate(options);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first so the file is closed even after a short write, and a failed final flush
    // also returns false.
    return std::fclose(file) == 0 && written;
}

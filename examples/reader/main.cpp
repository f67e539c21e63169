// zmd_reader [--memory] FILE.zmd: what the scene file holds, or what is
// wrong with it. With --memory the program reads the file into memory
// itself and hands the library its bytes, as a game that unpacks its own
// archives would. Exit codes: 0 read, 1 damaged or unreadable, 2 usage.
#include <gurdo/zmd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

namespace {

// The box starts inside out, so the first point replaces both corners on each axis: after the
// single point (2, -1, 5), low and high are both (2, -1, 5).
struct box {
    float low[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max()};
    // lowest() is the most negative float; min() would be the smallest positive normal one, and a
    // model lying wholly at negative coordinates would then get a wrong upper corner.
    float high[3] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
                     std::numeric_limits<float>::lowest()};
};

// The result points into the patch's own attribute list, so it is usable only while the patch
// lives. The size test guarantees the three floats that grow reads per vertex.
const gurdo::zmd_attribute* positions(const gurdo::zmd_patch& patch) {
    for (const gurdo::zmd_attribute& a : patch.format.attributes) {
        if (a.name == "position" && a.size >= 3) return &a;
    }
    return nullptr;
}

void grow(box& b, const gurdo::zmd_patch& patch) {
    const gurdo::zmd_attribute* position = positions(patch);
    if (!position) return;
    for (uint32_t v = 0; v < patch.vertexcount; ++v) {
        // Stride and offset count floats, not bytes: with stride 8 and offset 0, vertex 2 starts
        // at float 16. Widening v first keeps the product from wrapping at 32 bits.
        const float* p = patch.vertices.data() + size_t(v) * patch.format.stride + position->offset;
        for (int k = 0; k < 3; ++k) {
            // A NaN coordinate compares false in both calls and leaves the box as it was.
            b.low[k] = std::min(b.low[k], p[k]);
            b.high[k] = std::max(b.high[k], p[k]);
        }
    }
}

void printmaterials(const gurdo::zmd_scene& scene) {
    std::printf("materials %zu\n", scene.materials.size());
    for (size_t m = 0; m < scene.materials.size(); ++m) {
        std::printf("  %zu %s", m, scene.materials[m].name.c_str());
        for (const gurdo::zmd_texturebinding& t : scene.materials[m].textures) {
            std::printf("  %s=%s", t.channel.c_str(), t.texture.c_str());
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool memory = argc == 3 && std::strcmp(argv[1], "--memory") == 0;
    if (argc != 2 && !memory) {
        std::fprintf(stderr, "usage: zmd_reader [--memory] FILE.zmd\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    gurdo::zmd_result result;
    if (memory) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::printf("%s: cannot be opened\n", path);
            return 1;
        }
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        result = gurdo::zmd_read(bytes.data(), bytes.size());
    } else {
        result = gurdo::zmd_read(path);
    }
    if (!result.ok()) {
        std::printf("%s: %s\n", path, result.message.c_str());
        return 1;
    }
    const gurdo::zmd_scene& scene = result.scene;
    std::printf("%s: %s (reader %s)\n", path, result.message.c_str(), gurdo::zmd_version());
    printmaterials(scene);
    std::printf("geometries %zu\n", scene.geometries.size());
    size_t vertices = 0, triangles = 0;
    box bounds;
    for (const gurdo::zmd_geometry& g : scene.geometries) {
        std::printf("  %s\n", g.name.c_str());
        for (size_t k = 0; k < g.patches.size(); ++k) {
            const gurdo::zmd_patch& p = g.patches[k];
            std::printf("    patch %zu  material %d, %u vertices, %zu triangles, %u floats per vertex\n", k, p.material,
                        p.vertexcount, p.indices.size() / 3, p.format.stride);
            vertices += p.vertexcount;
            triangles += p.indices.size() / 3;
            grow(bounds, p);
        }
    }
    std::printf("vertices %zu, triangles %zu\n", vertices, triangles);
    if (vertices > 0) {
        std::printf("bounding box (%g %g %g) to (%g %g %g)\n", bounds.low[0], bounds.low[1], bounds.low[2],
                    bounds.high[0], bounds.high[1], bounds.high[2]);
    }
    return 0;
}

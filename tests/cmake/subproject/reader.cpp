// A game program that reads a scene through gurdo::zmd, the name an
// installed package gives the reader library too. It must see include/
// and nothing of the converter's own source folders.
#include <gurdo/zmd.h>

#if __has_include("foundation/qxstring.h") || __has_include("scene/qxxglexport.h") || __has_include("codec/lzham.h")
#error "gurdo::zmd hands a game the converter's source folders, not include/ alone"
#endif

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const gurdo::zmd_result r = gurdo::zmd_read(argv[1]);
    if (!r.ok()) {
        std::printf("%s: %s\n", gurdo::zmd_statusname(r.status), r.message.c_str());
        return 1;
    }
    std::printf("materials %zu, geometries %zu\n", r.scene.materials.size(), r.scene.geometries.size());
    return 0;
}

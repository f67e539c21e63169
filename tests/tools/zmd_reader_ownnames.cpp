// A program of another project that names functions as the reader's own
// inside are named: the codec's C API, a C handler of the platform layer
// and a C++ function of the reader. It must link against the reader
// library (either form), and each side must call its own.
// zmd_reader_ownnames FILE.zmd: prints "own names kept" and exits 0.
#include <gurdo/zmd.h>

#include <cstdio>

namespace {
int calls = 0;
}

extern "C" {
unsigned lzham_get_version(void) { return 0x4242; }
void* lzham_decompress_init(const void*) {
    ++calls;
    return nullptr;
}
void oninterrupt(int) { ++calls; }
}

// The reader's start-up has this name and signature inside the library.
void zmd_readerstartup() { ++calls; }

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const gurdo::zmd_result r = gurdo::zmd_read(argv[1]);
    if (!r.ok() || r.scene.geometries.empty()) {
        std::printf("not read: %s\n", r.message.c_str());
        return 1;
    }
    if (calls != 0) {
        std::printf("the library called %d of the program's functions\n", calls);
        return 1;
    }
    if (lzham_get_version() != 0x4242) {
        std::printf("the program called the library's lzham_get_version\n");
        return 1;
    }
    std::printf("own names kept\n");
    return 0;
}

// Feeds arbitrary bytes to the converter as a model file: the whole run,
// from the line loop to the written scene files, as the program does it.
//
// Everything happens in a scratch folder of its own, made once: the input
// becomes "m.mqo", the converter writes "m.zmd" and "m.zmd.txt" beside it
// and probes texture images there. A few small probe images are laid out
// so that texture binding by name finds something.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "converter/mqoconverter.h"
#include "converter/qxstartuporder.h"
#include "foundation/qxlog.h"
#include "foundation/qxstring.h"

namespace {

// The scale every input is converted at: the one the bundled example uses.
constexpr double scale = 100.0;

mqoconverter* converter = nullptr;

bool writebytes(const char* name, const void* bytes, size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) return false;
    const bool whole = std::fwrite(bytes, 1, size, f) == size;
    return std::fclose(f) == 0 && whole;
}

// Images next to the model whose names follow the channel convention for
// the textures "tex" and "wood" of the seed models (only their sizes count).
void layoutprobeimages() {
    const char* const names[] = {"tex_normal.png", "tex_specular.tif", "tex_bump.zmt", "wood_light.bmp",
                                 "wood_normal.png", "wood_bump.bmp"};
    for (const char* name : names) writebytes(name, "img", 3);
    writebytes("tex_ambient.bmp", "", 0);  // an empty candidate
}

std::string scratchfolder;

void removescratchfolder() {
    std::error_code ignored;
    std::filesystem::remove_all(scratchfolder, ignored);
}

bool enterscratchfolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_mqo.XXXXXX";
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) return false;
    scratchfolder = pattern;
    std::atexit(removescratchfolder);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qxstartuporder();  // keeps the program's start-up sequence linked in
    if (!enterscratchfolder()) {
        std::perror("fuzz_mqo: scratch folder");
        std::abort();
    }
    layoutprobeimages();
    converter = new mqoconverter(qxstring("m"));
    // No console echo and no log file: the runs stay fast and quiet.
    qxlog::init(false);
    qxlog::setfilename(qxstring());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!writebytes("m.mqo", data, size)) std::abort();
    converter->convert(qxstring("m"), scale);
    return 0;
}

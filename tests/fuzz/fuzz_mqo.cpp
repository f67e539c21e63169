// Feeds arbitrary bytes to the converter as a model file: the whole run,
// from the line loop to the written scene files, as the program does it.
// Every run must write both files, and the binary one must read back to
// the very text the converter dumped beside it.
//
// Everything happens in a scratch folder of its own, made once and removed
// at exit: the input becomes "m.mqo", the converter writes "m.zmd" and
// "m.zmd.txt" beside it and probes texture images there. A few small probe
// images are laid out so that texture binding by name finds something.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/mqoconverter.h"
#include "converter/scenesave.h"
#include "foundation/qxfile.h"
#include "foundation/qxlog.h"
#include "foundation/qxstring.h"
#include "reflection/qxcompress.h"
#include "reflection/qxpropertiestext.h"
#include "reflection/qxreadproperties.h"
#include "scene/qxxglexport.h"
#include "scene/qxxglstartuporder.h"
#include "tests/support/scratchfolder.h"
#include "tests/support/wholefile.h"

namespace {

// The scale every input is converted at: the one the bundled example uses.
constexpr double scale = 100.0;

mqoconverter* converter = nullptr;

// The converter's strongest level makes a run last ten times longer under
// the sanitizers and finds nothing more here: the codec has fuzz targets of
// its own, and the check below needs only a faithful stream. One helper
// thread: starting one per processor for every run's small scene costs a
// sixth of the runs when jobs share the machine. The bytes are the same.
constexpr savesceneoptions quicksave = [] {
    savesceneoptions o = mqoconvertsave;
    o.compression.fastestfortesting = true;
    o.compression.helperthreads = 1;
    return o;
}();

// Images next to the model whose names follow the channel convention for
// the textures "tex" and "wood" of the seed models (only their sizes count).
void layoutprobeimages(const std::string& folder) {
    const char* const names[] = {"tex_normal.png", "tex_specular.tif", "tex_bump.zmt",
                                 "wood_light.bmp", "wood_normal.png",  "wood_bump.bmp"};
    for (const char* name : names) qxtest::writefile(folder + "/" + name, "img");
    qxtest::writefile(folder + "/tex_ambient.bmp", "");  // an empty candidate
}

std::string scratchfolder;

// Made once and removed at exit.
bool makescratchfolder() {
    static const qxtest::scratchfolder folder("fuzz_mqo");
    scratchfolder = folder.path();
    return !scratchfolder.empty();
}

// The run moves into the scratch folder, so the paths libFuzzer was given
// relative to where it started (corpus folders, inputs, artifacts) are made
// absolute first; artifacts land where they would have without the move.
std::vector<std::string> arguments;
std::vector<char*> argumentpointers;

bool takesapath(const std::string& arg) {
    static const char* const flags[] = {"-artifact_prefix=",    "-exact_artifact_path=", "-dict=",
                                        "-merge_control_file=", "-features_dir=",        "-data_flow_trace="};
    for (const char* flag : flags)
        if (arg.rfind(flag, 0) == 0) return true;
    return false;
}

std::string absolute(const std::string& path) {
    return path.empty() || path[0] == '/' ? path : std::filesystem::current_path().string() + "/" + path;
}

void makepathsabsolute(int* argc, char*** argv) {
    bool artifacts = false;
    for (int i = 0; i < *argc; ++i) {
        std::string arg = (*argv)[i];
        if (i > 0 && !arg.empty() && arg[0] != '-') {
            arg = absolute(arg);
        } else if (takesapath(arg)) {
            const size_t at = arg.find('=') + 1;
            arg = arg.substr(0, at) + absolute(arg.substr(at));
            artifacts =
                artifacts || arg.rfind("-artifact_prefix=", 0) == 0 || arg.rfind("-exact_artifact_path=", 0) == 0;
        }
        arguments.push_back(arg);
    }
    if (!artifacts) arguments.push_back("-artifact_prefix=" + absolute("./"));
    for (std::string& arg : arguments) argumentpointers.push_back(arg.data());
    argumentpointers.push_back(nullptr);
    *argc = static_cast<int>(arguments.size());
    *argv = argumentpointers.data();
}

[[noreturn]] void wrong(const char* what) {
    std::fprintf(stderr, "fuzz_mqo: %s\n", what);
    std::abort();
}

bool samebytes(const qxslist<uint8_t>& x, const qxslist<uint8_t>& y) {
    return x.size() == y.size() && (x.size() == 0 || std::memcmp(x.data, y.data, x.size()) == 0);
}

// The scene file read back and dumped again gives the converter's dump. The
// second dump stays in memory: only the written files are read.
void checkwrittenscene() {
    qxxglscene_impexp scene;
    const qxtyped_pointer root{qxtypeof<qxxglscene_impexp>(), &scene};
    if (qxreadproperties(qxstring("m.zmd"), root, qxstring()) != qxreadstatus::ok) wrong("m.zmd does not read back");
    qxstring text;
    qxpropertiestext(text, root);
    qxslist<uint8_t> again, dumped;
    if (text.toutf8(again, false) != 0) wrong("m.zmd reads back to a text that cannot be written");
    if (!qxfile::readall(qxstring("m.zmd.txt"), dumped)) wrong("m.zmd.txt cannot be read");
    if (!samebytes(dumped, again)) wrong("m.zmd reads back to another text");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qxstartuporder();  // keeps the program's start-up sequence linked in
    makepathsabsolute(argc, argv);
    if (!makescratchfolder()) {
        std::perror("fuzz_mqo: scratch folder");
        std::abort();
    }
    layoutprobeimages(scratchfolder);
    // The log file opens beside the model name, inside the scratch folder.
    converter = new mqoconverter(qxstring((scratchfolder + "/m").c_str()));
    // No console echo and no log file: the runs stay fast and quiet.
    qxlog::setfilename(qxstring());
    qxlog::init(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Moved into only here: with -jobs the parent runs no inputs and keeps
    // its folder for the jobs' logs.
    static const bool entered = chdir(scratchfolder.c_str()) == 0;
    if (!entered || !qxtest::writefile("m.mqo", data, size)) std::abort();
    // A model that loses all its geometry fails the conversion but still
    // gets both files, so the files themselves are the check, not the verdict.
    std::remove("m.zmd");
    std::remove("m.zmd.txt");
    converter->convert(qxstring("m"), scale, quicksave);
    if (access("m.zmd", F_OK) != 0 || access("m.zmd.txt", F_OK) != 0) wrong("the scene files were not written");
    checkwrittenscene();
    return 0;
}

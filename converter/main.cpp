// gurdo_mqo_to_zmd modelname [scale]
// gurdo_mqo_to_zmd --help | -h | --version
//
// Exit codes: 0 the model was converted (or a question answered), 1 the
// conversion failed, 2 no model name was given.
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "converter/mqocommandline.h"
#include "converter/mqoconverter.h"
#include "foundation/qxfile.h"
#include "foundation/qxfloatparse.h"
#include "foundation/qxplatform.h"
#include "scene/qxxglstartuporder.h"

namespace {
constexpr int exitconverted = 0;
constexpr int exitfailed = 1;
constexpr int exitusage = 2;

// A batch that runs several converters at once hands each its share of the
// processors in GURDO_MQO_HELPERS; alone, the compression takes one helper
// per processor the process may use. The bytes are the same either way.
savesceneoptions saveoptions() {
    savesceneoptions save = mqoconvertsave;
    const int32_t helpers = qxplatform::environmentcount("GURDO_MQO_HELPERS");
    if (helpers >= 0) save.compression.helperthreads = helpers;
    return save;
}

// gurdo_zmd convert --default-material hands its name over in
// GURDO_MQO_DEFAULT_MATERIAL; unset or empty, faces without a material are
// dropped as always.
qxstring defaultmaterialname() {
    const char* name = std::getenv("GURDO_MQO_DEFAULT_MATERIAL");
    return name ? qxstring(name) : qxstring();
}

// Each argument twice: as text (the model name) and as bytes (the options
// and the scale, which are ASCII).
int run(int argc, const char* const* bytes, const qxstring* text) {
    qxstartuporder();  // the start-up already ran; this keeps it linked in
    qxplatform::catchinterrupts();
    qxplatform::removestaletemporaries();  // of earlier runs in this folder that were stopped

    // Answered before the converter exists, so no log file is written.
    if (argc > 1 && mqoanswerquestion(bytes[1])) return exitconverted;

    // The model is always taken from the current folder: any directory and
    // extension in the argument are dropped.
    qxstring modelname;
    if (argc > 1) modelname = qxpath::filetitle(text[1]);

    auto* converter = new mqoconverter(modelname);
    int status;
    if (argc <= 1) {
        mqoconverter::logusage();
        status = exitusage;
    } else if (const double scale = argc > 2 ? qxparsefloat64(bytes[2], nullptr) : 1.0; !std::isfinite(scale)) {
        mqoconverter::logbadscale(text[2]);
        status = exitfailed;
    } else {
        status =
            converter->convert(modelname, scale, saveoptions(), defaultmaterialname()) ? exitconverted : exitfailed;
    }
    delete converter;
    return status;
}

}  // namespace

#ifdef _WIN32
// The arguments as UTF-16, so a name in any script names its file whatever
// the console's code page. The byte copies keep ASCII and put '?' for the
// rest, which no option or number holds.
int wmain(int argc, wchar_t** argv) {
    std::vector<qxstring> text;
    std::vector<std::string> ascii;
    std::vector<const char*> bytes;
    for (int i = 0; i < argc; ++i) {
        std::wstring_view arg(argv[i]);
        text.emplace_back(reinterpret_cast<const uint16_t*>(arg.data()), arg.size());
        std::string& copy = ascii.emplace_back();
        for (wchar_t unit : arg) copy.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    for (const std::string& copy : ascii) bytes.push_back(copy.c_str());
    return run(argc, bytes.data(), text.data());
}
#else
int main(int argc, char** argv) {
    std::vector<qxstring> text;
    for (int i = 0; i < argc; ++i) text.emplace_back(argv[i]);
    return run(argc, argv, text.data());
}
#endif

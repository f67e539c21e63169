// gurdo_mqo_to_zmd modelname [scale]
// gurdo_mqo_to_zmd --help | -h | --version
//
// Exit codes: 0 the model was converted (or a question answered), 1 the
// conversion failed, 2 no model name was given.
#include <cmath>
#include <cstdlib>

#include "converter/mqocommandline.h"
#include "converter/mqoconverter.h"
#include "foundation/qxfile.h"
#include "foundation/qxplatform.h"
#include "scene/qxxglstartuporder.h"

namespace {
constexpr int exitconverted = 0;
constexpr int exitfailed = 1;
constexpr int exitusage = 2;
}  // namespace

int main(int argc, char** argv) {
    qxstartuporder();  // the start-up already ran; this keeps it linked in
    qxplatform::catchinterrupts();
    qxplatform::removestaletemporaries();  // of earlier runs in this folder that were stopped

    // Answered before the converter exists, so no log file is written.
    if (argc > 1 && mqoanswerquestion(argv[1])) return exitconverted;

    // The model is always taken from the current folder: any directory and
    // extension in the argument are dropped.
    qxstring modelname;
    if (argc > 1) modelname = qxpath::title(qxstring(argv[1]));

    auto* converter = new mqoconverter(modelname);
    int status;
    if (argc <= 1) {
        mqoconverter::logusage();
        status = exitusage;
    } else if (const double scale = argc > 2 ? std::strtod(argv[2], nullptr) : 1.0; !std::isfinite(scale)) {
        mqoconverter::logbadscale(qxstring(argv[2]));
        status = exitfailed;
    } else {
        status = converter->convert(modelname, scale) ? exitconverted : exitfailed;
    }
    delete converter;
    return status;
}

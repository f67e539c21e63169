// gurdo_mqo_to_zmd modelname [scale]
//
// Exit codes: 0 the model was converted, 1 the conversion failed, 2 no
// model name was given.
#include <cstdlib>

#include "converter/mqoconverter.h"
#include "converter/qxstartuporder.h"
#include "foundation/qxfile.h"
#include "foundation/qxplatform.h"

namespace {
constexpr int exitconverted = 0;
constexpr int exitfailed = 1;
constexpr int exitusage = 2;
}  // namespace

int main(int argc, char** argv) {
    qxstartuporder();  // the start-up already ran; this keeps it linked in
    qxplatform::catchinterrupts();
    qxplatform::removestaletemporaries();  // of earlier runs in this folder that were stopped

    // The model is always taken from the current folder: any directory and
    // extension in the argument are dropped.
    qxstring modelname;
    if (argc > 1) modelname = qxpath::title(qxstring(argv[1]));

    auto* converter = new mqoconverter(modelname);
    int status;
    if (argc <= 1) {
        mqoconverter::logusage();
        status = exitusage;
    } else {
        const double scale = argc > 2 ? std::strtod(argv[2], nullptr) : 1.0;
        status = converter->convert(modelname, scale) ? exitconverted : exitfailed;
    }
    delete converter;
    return status;
}

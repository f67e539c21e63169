/*
 * Compares one argument with the known questions and writes the answer straight to the console,
 * not through the log. The usage lines are hashed texts because the run without a model name
 * passes the same lines to qxlogf.
 */
#include "converter/mqocommandline.h"

#include <cstring>

#include "foundation/qxplatform.h"

#ifndef QX_VERSION
#error "QX_VERSION must be defined by the build"
#endif

const qxhashedtext mqousagelines[mqousagelinecount] = {
    qxht("  usage:\n"),
    qxht("     gurdo_mqo_to_zmd modelname scale\n"),
    qxht("     modelname = name of mqo model filename\n"),
    qxht("     scale = a scale factor (1 metaseqoia unit is equal to 1m)\n"),
};

namespace {

void print(const char* text) { qxplatform::writeconsole(text, std::strlen(text)); }

void printhelp() {
    for (const qxhashedtext& line : mqousagelines) qxplatform::writeconsole(line.text, line.length);
    print("     gurdo_mqo_to_zmd --help (or -h) shows this text\n");
    print("     gurdo_mqo_to_zmd --version shows the program's version\n");
}

}  // namespace

// The match is exact and case-sensitive, so "--Help" returns false. The argument must not be null,
// since strcmp reads it at once.
bool mqoanswerquestion(const char* argument) {
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
        printhelp();
        return true;
    }
    if (std::strcmp(argument, "--version") == 0) {
        print("gurdo_mqo_to_zmd " QX_VERSION "\n");
        return true;
    }
    return false;
}

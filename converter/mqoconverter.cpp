#include "converter/mqoconverter.h"

#include "foundation/qxfile.h"
#include "foundation/qxlog.h"
#include "foundation/qxmodule.h"

namespace {

constexpr qxhashedtext source = qxht("gurdo_mqo_to_zmd");

// Banner lines are 80 characters: "//", the text padded with blanks to
// column 79, and a line feed. Built by the compiler, hashes included.
struct bannerline {
    char text[82];
    uint32_t length;
};

consteval bannerline framed(const char* content) {
    bannerline line{};
    uint32_t n = 0;
    line.text[n++] = '/';
    line.text[n++] = '/';
    while (*content && n < 79) line.text[n++] = *content++;
    while (n < 79) line.text[n++] = ' ';
    line.text[n++] = '\n';
    line.length = n;
    return line;
}

consteval bannerline rule(bool blankafter) {
    bannerline line{};
    uint32_t n = 0;
    line.text[n++] = '/';
    line.text[n++] = '/';
    line.text[n++] = ' ';
    while (n < 79) line.text[n++] = '-';
    line.text[n++] = '\n';
    if (blankafter) line.text[n++] = '\n';
    line.length = n;
    return line;
}

constexpr bannerline title = [] {
    bannerline line{};
    const char* text = "//              gurdo mqo to zmd file converter version 1.0.3\n";
    while (text[line.length]) {
        line.text[line.length] = text[line.length];
        ++line.length;
    }
    return line;
}();

constexpr bannerline banner[18] = {
    rule(false),
    title,
    framed(""),
    framed("  gurdo_mqo_to_zmd, version 1.0.3"),
    framed(""),
    framed("  Converts a 3-D model in the Metasequoia MQO text format into a scene:"),
    framed("  a compressed binary scene file (.zmd) and a readable text dump of the"),
    framed("  same scene (.zmd.txt), both written to the current folder."),
    framed(""),
    framed("  Texture images beside the model that follow the naming convention are"),
    framed("  bound to the material channels they name. Every step is reported on"),
    framed("  the console and in the log file qx_mqo.log."),
    framed(""),
    framed("  Copyright (c) 2026 the gurdo_mqo_to_zmd authors."),
    framed("  This program comes without any warranty; use it at your own risk."),
    framed(""),
    framed(""),
    rule(true),
};

struct hashedbanner {
    qxhashedtext lines[18];
};

constexpr hashedbanner bannerformats = [] {
    hashedbanner out{};
    for (int i = 0; i < 18; ++i) out.lines[i] = qxmakehashedtext(banner[i].text, banner[i].length);
    return out;
}();

void logbanner() {
    for (const qxhashedtext& line : bannerformats.lines) qxlogf(source, line);
}

}  // namespace

mqoconverter::mqoconverter(const qxstring& modelname) {
    qxlog::setfilename(qxstring::concat(qxpath::directory(modelname), qxstring("qx_mqo.log")));
    qxmodule::initall();
    qxlog::init(true);
    qxlog::setsourceprefix(false);
    qxlogf(source, qxht("\n"));
    logbanner();
}

void mqoconverter::logusage() {
    qxlogf(source, qxht("ERROR:  no mqo input file specified.\n"));
    qxlogf(source, qxht("  usage:\n"));
    qxlogf(source, qxht("     gurdo_mqo_to_zmd modelname scale\n"));
    qxlogf(source, qxht("     modelname = name of mqo model filename\n"));
    qxlogf(source, qxht("     scale = a scale factor (1 metaseqoia unit is equal to 1m)\n"));
}

/*
 * Lays out the converter's start banner at compile time and logs it at run time. Small builders
 * produce each line's characters and length, a second constant table turns these into the hashed
 * texts that qxlogf takes, and only the loop over that table is left to run.
 */
#include "converter/mqobanner.h"

#include "converter/logsources.h"
#include "foundation/qxlog.h"

#ifndef QX_VERSION
#error "QX_VERSION must be defined by the build"
#endif

namespace {

// Banner lines are built by the compiler, hashes included.
struct bannerline {
    // The longest rule has 79 characters and two line feeds, 81 in all, which leaves one zero at
    // the end.
    char text[82];
    uint32_t length;
};

// Copies the text unpadded, so the caller supplies the line feed. More than 82 characters, say
// from a long QX_VERSION, would index past the array and stop the build.
consteval bannerline plain(const char* content) {
    bannerline line{};
    while (content[line.length]) {
        line.text[line.length] = content[line.length];
        ++line.length;
    }
    return line;
}

// "//", the text padded with blanks to column 79, and a line feed: 80
// characters.
consteval bannerline framed(const char* content) {
    // Content beyond 77 characters is cut without an error.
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

// Must match the list below: an extra line fails to compile, a missing one leaves an empty entry
// at the end.
constexpr uint32_t bannerlines = 18;

constexpr bannerline banner[bannerlines] = {
    rule(false),
    plain("//              gurdo mqo to zmd file converter version " QX_VERSION "\n"),
    framed(""),
    framed("  gurdo_mqo_to_zmd, version " QX_VERSION),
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
    qxhashedtext lines[bannerlines];
};

constexpr hashedbanner bannerformats = [] {
    hashedbanner out{};
    for (uint32_t i = 0; i < bannerlines; ++i) out.lines[i] = qxmakehashedtext(banner[i].text, banner[i].length);
    return out;
}();

}  // namespace

void mqologbanner() {
    // Each line is itself the format, so the banner text must not contain a bare percent sign.
    for (const qxhashedtext& line : bannerformats.lines) qxlogf(convertersource, line);
}

// Helpers for the tests that run the two programs: scratch folders, running
// a command line, and a small MQO cube to convert.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratchfolder.h"
#include "tests/support/testprocess.h"
#include "tests/support/wholefile.h"

namespace gurdotest {

inline const std::string converter = qxtest::builtprogram("converter/gurdo_mqo_to_zmd").string();
inline const std::string inspector = qxtest::builtprogram("tools/gurdo_zmd").string();

struct runresult {
    int exitcode = -1;
    std::string output;  // standard output and standard error together
};

// Runs a shell command line, its standard error joined to its output.
inline runresult run(const std::string& commandline) {
    qxtest::processrun shell;
    shell.program = "/bin/sh";
    shell.arguments = {"-c", "(" + commandline + ") 2>&1"};
    const qxtest::processresult p = qxtest::runprogram(shell);
    runresult r{p.exitcode, p.out + p.err};
    if (p.timedout) ADD_FAILURE() << commandline << "\ndid not end in time";
    if (qxtest::sanitizerreport(r.output)) ADD_FAILURE() << commandline << "\n" << r.output;
    return r;
}

inline std::string quote(const std::string& s) { return "'" + s + "'"; }

// A fresh, empty folder under the build tree, one per test.
inline std::string scratchdir(const std::string& name) { return qxtest::buildscratch("tools", name).string(); }

using qxtest::readfile;
using qxtest::writefile;

// A cube of side 100 MQO units around the origin (a unit cube after the
// converter's 0.01 scale), one material, six quads. MQO lists a face's
// corners clockwise seen from outside; inwards lists them the other way.
inline std::string cubemqo(double facetdegrees, bool inwards = false) {
    static const char* const vertices[8] = {"-50 -50 -50", "50 -50 -50", "50 50 -50", "-50 50 -50",
                                            "-50 -50 50",  "50 -50 50",  "50 50 50",  "-50 50 50"};
    // Clockwise seen from outside, in MQO's axes (y up, z towards the viewer).
    static const int faces[6][4] = {{4, 7, 6, 5}, {0, 1, 2, 3}, {1, 5, 6, 2}, {0, 3, 7, 4}, {3, 2, 6, 7}, {0, 4, 5, 1}};
    std::ostringstream s;
    s << "Metasequoia Document\nFormat Text Ver 1.0\n\n";
    s << "Material 1 {\n\t\"grey\" col(0.8 0.8 0.8 1) dif(0.8) amb(0.6) emi(0) spc(0) power(5)\n}\n";
    s << "Object \"cube\" {\n\tfacet " << facetdegrees << "\n\tvertex 8 {\n";
    for (const char* v : vertices) s << "\t\t" << v << "\n";
    s << "\t}\n\tface 6 {\n";
    for (const auto& f : faces) {
        s << "\t\t4 V(";
        for (int i = 0; i < 4; ++i) s << (i ? " " : "") << f[inwards ? 3 - i : i];
        s << ") M(0) UV(0 0 1 0 1 1 0 1)\n";
    }
    s << "\t}\n}\nEof\n";
    return s.str();
}

// A wavy grid of n by n quads, one material: enough faces that its tree,
// not the program, dominates what reading it takes, and that converting it
// takes a while. The facet line is written only for a facet of 0 or more.
inline std::string gridmqo(int n, double facetdegrees = -1) {
    std::ostringstream s;
    s << "Metasequoia Document\nFormat Text Ver 1.0\n\nMaterial 1 {\n\t\"a\" col(1 0 0 1)\n}\n";
    s << "Object \"grid\" {\n";
    if (facetdegrees >= 0) s << "\tfacet " << facetdegrees << "\n";
    s << "\tvertex " << (n + 1) * (n + 1) << " {\n";
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) s << "\t\t" << i << " " << (i * j) % 7 << " " << j << "\n";
    s << "\t}\n\tface " << n * n << " {\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            s << "\t\t4 V(" << a << " " << a + 1 << " " << a + n + 2 << " " << a + n + 1
              << ") M(0) UV(0 0 1 0 1 1 0 1)\n";
        }
    s << "\t}\n}\nEof\n";
    return s.str();
}

// Writes dir/model.mqo and converts it there; the path of the .zmd, or
// empty when the converter wrote none.
inline std::string convert(const std::string& dir, const std::string& model, const std::string& mqo,
                           const char* scale = "1") {
    writefile(dir + "/" + model + ".mqo", mqo);
    run("cd " + quote(dir) + " && " + quote(converter) + " " + quote(model) + " " + scale);
    const std::string zmd = dir + "/" + model + ".zmd";
    return std::filesystem::exists(zmd) ? zmd : std::string();
}

}  // namespace gurdotest

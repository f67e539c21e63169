// Running the real converter on fixtures: fresh scratch folders, one run
// of the program inside one, and what it left behind.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/logtext.h"
#include "tests/support/scratchfolder.h"
#include "tests/support/testprocess.h"
#include "tests/support/wholefile.h"

namespace convertertest {

namespace fs = std::filesystem;

inline const std::string executable = qxtest::builtprogram("converter/gurdo_mqo_to_zmd").string();

inline constexpr bool sanitized = qxtest::sanitizedbuild;

using qxtest::readfile;
using qxtest::writefile;

// The scratch folder of one test under the build tree.
inline fs::path scratchpath(const std::string& name) {
    return fs::path(QX_BINARY_DIR) / "tests" / "converter" / "scratch" / name;
}

// The same folder, fresh and empty.
inline fs::path scratch(const std::string& name) { return qxtest::freshfolder(scratchpath(name)); }

struct runresult {
    int exitcode = -1;  // -1 when the program did not exit by itself
    int signal = 0;
    std::string console;  // standard output
    std::string errors;   // standard error (sanitizer reports land here)
};

// Runs the converter with the arguments inside dir. The run is killed after
// timeoutseconds (a net for a hang, as in processlimits); outside sanitizer builds its address space is capped at
// memorylimit bytes, so a run that would hoard memory fails instead. A
// non-zero filesizelimit caps every file the run writes (a write past it
// fails as on a full disk, even for root).
inline runresult convert(const fs::path& dir, const std::vector<std::string>& arguments,
                         unsigned timeoutseconds = qxtest::processlimits{}.seconds, uint64_t memorylimit = 4ull << 30,
                         uint64_t filesizelimit = 0) {
    qxtest::processrun run;
    run.program = executable;
    run.arguments = arguments;
    run.folder = dir;
    run.limits = {timeoutseconds, memorylimit, filesizelimit};
    qxtest::processresult p = qxtest::runprogram(run);
    return {p.exitcode, p.signal, std::move(p.out), std::move(p.err)};
}

// Writes model.mqo into a fresh folder and converts it with scale 100.
inline runresult convertmodel(const std::string& name, const std::string& mqo, fs::path* folder = nullptr,
                              const std::string& scale = "100") {
    const fs::path dir = scratch(name);
    writefile(dir / "model.mqo", mqo);
    if (folder) *folder = dir;
    return convert(dir, {"model", scale});
}

inline std::string masktimes(const std::string& log) { return qxtest::masklogtimes(log); }

inline std::string logtext(const std::string& log) { return qxtest::logmessages(log); }

inline size_t countof(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace convertertest

// Running a built program as a test, a fuzz target or a benchmark sees it:
// in a folder of its own, with a time limit and resource caps, its standard
// input empty, its standard output and standard error kept apart.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qxtest {

// True in AddressSanitizer and ThreadSanitizer builds, whose shadow memory
// needs far more address space than any cap a test would set.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool sanitizedbuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool sanitizedbuild = true;
#else
inline constexpr bool sanitizedbuild = false;
#endif
#else
inline constexpr bool sanitizedbuild = false;
#endif

// A program of this build tree, by its path below the build folder
// ("converter/gurdo_mqo_to_zmd"; on Windows the file gets ".exe").
std::filesystem::path builtprogram(const std::string& relative);

struct processlimits {
    // Killed after this long: a net for a run that hangs, never a measure
    // of speed, so long enough for a sanitizer build on a loaded machine.
    unsigned seconds = 600;
    uint64_t addressspace = 4ull << 30;  // 0: no cap; never capped in sanitizer builds
    uint64_t filesize = 0;               // 0: no cap; else a write past it fails as on a full disk
};

struct processrun {
    std::filesystem::path program;
    std::vector<std::string> arguments;  // after argv[0]
    std::filesystem::path folder;        // the working folder; empty: this process's
    std::string name;                    // argv[0]; empty: the program's file name
    processlimits limits;
};

struct processresult {
    bool started = false;   // false when the process could not be made
    int exitcode = -1;      // -1 when the program did not exit by itself
    int signal = 0;         // the signal that ended it, if one did
    bool timedout = false;  // killed at the time limit
    std::string out;        // standard output
    std::string err;        // standard error
    double seconds = 0;     // wall time from start to end
    double peakrssbytes = 0;
};

processresult runprogram(const processrun& run);

// Whether a sanitizer reported a finding: such a run may still end with the
// exit code a test expects, and must not pass unnoticed.
bool sanitizerreport(const std::string& err);

}  // namespace qxtest

// What a batch conversion asks of the system: running the converter as a
// child with a time limit, a scratch folder of its own, and where this
// program lies. zmd_convertprocess_posix.cpp and
// zmd_convertprocess_windows.cpp hold the system calls; CMake picks one.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

// The converter's exit, as the batch sees it.
struct zmd_childexit {
    bool started = false;
    int exitcode = -1;
    int signal = 0;  // POSIX: the signal; Windows: the exception code of a crash
    bool timedout = false;
};

// Runs program with arguments (UTF-8) in folder, its standard streams on
// the null device and no other file of ours open in it, killed after
// timeout seconds (0: no limit).
zmd_childexit zmd_runchild(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& folder, double timeout);

// The text of a signal ("SIGSEGV") or of a Windows exception code
// ("EXCEPTION_ACCESS_VIOLATION"), or its number.
std::string zmd_signalname(int signal);

// Creates ".NAME.convert-XXXXXX" in outdir, a new folder under a random
// name (POSIX: open to this user only; Windows: with the permissions it
// inherits from outdir); empty when it cannot.
std::string zmd_makescratch(const std::filesystem::path& outdir, const std::string& name);

// The folder of the running program, or "." when the system will not say.
std::filesystem::path zmd_programfolder();

// The file name of one of our programs: "gurdo_mqo_to_zmd" becomes
// "gurdo_mqo_to_zmd.exe" on Windows.
std::string zmd_programfile(const std::string& stem);

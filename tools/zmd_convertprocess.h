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
// timeout seconds (0: no limit) together with every process it started
// (POSIX: its process group, which it leads; Windows: its job). Not started
// once the batch is interrupted.
zmd_childexit zmd_runchild(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& folder, double timeout);

// The text of a signal ("SIGSEGV") or of a Windows exception code
// ("EXCEPTION_ACCESS_VIOLATION"), or its number.
std::string zmd_signalname(int signal);

// Creates ".qxconvert-PID-XXXXXX" in outdir, a new folder under a random
// name holding this process's id (POSIX: open to this user only; Windows:
// with the permissions it inherits from outdir); empty when it cannot. The
// model's name is left out, so every name the converter takes fits.
std::string zmd_makescratch(const std::filesystem::path& outdir);

// Removes what batches that no longer run left in outdir: their scratch
// folders and their staged files. A folder or file of a running process
// is kept, whoever that process is.
void zmd_removebatchleftovers(const std::filesystem::path& outdir);

// SIGINT, SIGTERM and SIGHUP (Windows: the console's Ctrl+C and close)
// stop every running child at once and mark the batch interrupted; the
// workers then clean up and the batch ends by zmd_endinterrupted.
void zmd_catchbatchinterrupts();
// The interrupt that arrived, 0 when none did.
int zmd_batchinterrupt();
// Ends the process as the interrupt would have.
[[noreturn]] void zmd_endinterrupted(int interrupt);

// The folder of the running program, or "." when the system will not say.
std::filesystem::path zmd_programfolder();

// The file name of one of our programs: "gurdo_mqo_to_zmd" becomes
// "gurdo_mqo_to_zmd.exe" on Windows.
std::string zmd_programfile(const std::string& stem);

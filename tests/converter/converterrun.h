// Running the real converter on fixtures: fresh scratch folders, one run
// of the program inside one, and what it left behind.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace convertertest {

namespace fs = std::filesystem;

inline const std::string executable = QX_BINARY_DIR "/converter/gurdo_mqo_to_zmd";

// AddressSanitizer and ThreadSanitizer reserve terabytes of address space
// for their shadow memory, so a child under an address-space limit cannot
// even start. GCC names them with macros, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif
#else
inline constexpr bool sanitized = false;
#endif

inline std::string readfile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writefile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The scratch folder of one test under the build tree.
inline fs::path scratchpath(const std::string& name) {
    return fs::path(QX_BINARY_DIR) / "tests" / "converter" / "scratch" / name;
}

// The same folder, fresh and empty.
inline fs::path scratch(const std::string& name) {
    const fs::path dir = scratchpath(name);
    std::error_code ignored;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir, ignored);
    fs::create_directories(dir);
    return dir;
}

struct runresult {
    int exitcode = -1;  // -1 when the program did not exit by itself
    int signal = 0;
    std::string console;  // standard output
    std::string errors;   // standard error (sanitizer reports land here)
};

// Runs the converter with the arguments inside dir. The run is killed after
// timeoutseconds; outside sanitizer builds its address space is capped at
// memorylimit bytes, so a run that would hoard memory fails instead. A
// non-zero filesizelimit caps every file the run writes (a write past it
// fails as on a full disk, even for root).
inline runresult convert(const fs::path& dir, const std::vector<std::string>& arguments,
                         unsigned timeoutseconds = 120, uint64_t memorylimit = 4ull << 30,
                         uint64_t filesizelimit = 0) {
    const fs::path out = dir.string() + ".stdout";
    const fs::path err = dir.string() + ".stderr";
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0) _exit(126);
        dup2(o, 1);
        dup2(e, 2);
        if (!sanitized) {
            const rlimit limit{memorylimit, memorylimit};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (filesizelimit) {
            signal(SIGXFSZ, SIG_IGN);  // a write past the cap then fails with EFBIG
            const rlimit limit{filesizelimit, filesizelimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        alarm(timeoutseconds);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>("gurdo_mqo_to_zmd"));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(executable.c_str(), argv.data());
        _exit(127);
    }
    runresult r;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status)) r.exitcode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    }
    r.console = readfile(out);
    r.errors = readfile(err);
    return r;
}

// Writes model.mqo into a fresh folder and converts it with scale 100.
inline runresult convertmodel(const std::string& name, const std::string& mqo, fs::path* folder = nullptr,
                              const std::string& scale = "100") {
    const fs::path dir = scratch(name);
    writefile(dir / "model.mqo", mqo);
    if (folder) *folder = dir;
    return convert(dir, {"model", scale});
}

// Log text with the seconds of every line prefix replaced by '#', so that
// runs can be compared.
inline std::string masktimes(const std::string& log) {
    std::string out = log;
    size_t line = 0;
    while (line < out.size()) {
        for (size_t k = line; k < line + 12 && k < out.size() && out[k] != '\n'; ++k)
            if (out[k] >= '0' && out[k] <= '9') out[k] = '#';
        const size_t next = out.find('\n', line);
        if (next == std::string::npos) break;
        line = next + 1;
    }
    return out;
}

// The log without its prefixes: the text of every line after column 38.
inline std::string logtext(const std::string& log) {
    std::string out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) out += (line.size() > 38 ? line.substr(38) : std::string()) + "\n";
    return out;
}

inline size_t countof(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace convertertest

// The batch's system calls on POSIX: fork and exec, a pidfd to wait on,
// mkdtemp.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "tools/zmd_convertprocess.h"

namespace fs = std::filesystem;

namespace {

// Only what is safe between fork and exec.
[[noreturn]] void execchild(const char* program, char* const* argv, const char* folder) {
    // All three standard streams go to the null device, so the child neither reads the batch's
    // input nor mixes its output into the batch's own.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // If the parent ran with a standard stream closed, open may itself return 0, 1 or 2;
        // closing that number would take the stream away again.
        if (null > 2) close(null);
    }
    // Files the other workers have open at this moment stay theirs.
    close_range(3, ~0u, 0);
    // The folder changes first, so a relative program path is looked up from there; execv searches
    // no PATH. A failed chdir ends in 127 just like a failed exec.
    if (chdir(folder) == 0) execv(program, argv);
    // _exit skips the exit handlers and the stdio buffers copied from the parent, which exit would
    // run and flush a second time.
    _exit(127);
}

// A wait status is either an exit or a signal, so one field is set and the other keeps its
// default.
void record(int status, zmd_childexit& exit) {
    if (WIFEXITED(status)) exit.exitcode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) exit.signal = WTERMSIG(status);
}

bool waitblocking(pid_t pid, zmd_childexit& exit) {
    int status = 0;
    // A signal handled in the batch interrupts the wait without the child having ended, so EINTR
    // means wait again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    record(status, exit);
    return true;
}

// True when the child ended within the time; a pidfd makes the wait exact,
// a short sleep loop stands in where the kernel has none.
bool endedwithin(pid_t pid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    while (true) {
        const auto left =
            std::chrono::duration<double, std::milli>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            // The cast cuts fractions off, and the added 1 rounds up: 0.4 ms left waits 1 ms
            // instead of spinning on a zero timeout.
            const int r = poll(&p, 1, static_cast<int>(left) + 1);
            if (r > 0) break;
            if (r < 0 && errno != EINTR) break;
        } else {
            siginfo_t info{};
            // With WNOHANG, waitid also returns 0 when the child still runs; si_pid then stays 0,
            // hence the comparison. WNOWAIT leaves the child to be reaped by waitblocking, which
            // needs its status.
            if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The loop may stop for the deadline, an event or an error, so this last look alone decides; a
    // child that ended right at the deadline counts as ended.
    siginfo_t info{};
    const bool ended =
        waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
    if (fd >= 0) close(fd);
    return ended;
}

}  // namespace

zmd_childexit zmd_runchild(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& folder, double timeout) {
    // Built before the fork, because allocating in the child could hang on a lock another thread
    // held. The pointers borrow from program and arguments, and execv needs the closing null.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    zmd_childexit exit;
    const pid_t pid = fork();
    if (pid < 0) return exit;
    if (pid == 0) execchild(program.c_str(), argv.data(), folder.c_str());
    exit.started = true;
    // A timeout of zero or less means no limit.
    if (timeout > 0 && !endedwithin(pid, timeout)) {
        kill(pid, SIGKILL);
        exit.timedout = true;
    }
    // Needed after a kill too: it reaps the child and records the signal, so a timed-out child
    // normally carries SIGKILL as well.
    waitblocking(pid, exit);
    // A converter that could not be started at all reports 127, as a shell would.
    return exit;
}

std::string zmd_signalname(int signal) {
    static const struct {
        int number;
        const char* name;
    } names[] = {{SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
                 {SIGILL, "SIGILL"},   {SIGKILL, "SIGKILL"}, {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"},
                 {SIGPIPE, "SIGPIPE"}, {SIGTRAP, "SIGTRAP"}};
    for (const auto& n : names)
        if (n.number == signal) return n.name;
    return "signal " + std::to_string(signal);
}

std::string zmd_makescratch(const fs::path& outdir, const std::string& name) {
    std::string pattern = (outdir / ("." + name + ".convert-XXXXXX")).string();
    // mkdtemp writes over the six X in place, so pattern then holds the name of the folder it
    // made. An empty string tells the caller it failed.
    if (!mkdtemp(pattern.data())) return std::string();
    return pattern;
}

fs::path zmd_programfolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path(".") : self.parent_path();
}

std::string zmd_programfile(const std::string& stem) { return stem; }

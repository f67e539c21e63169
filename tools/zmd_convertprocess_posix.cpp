// The batch's system calls on POSIX: fork and exec, a pidfd to wait on,
// mkdtemp.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "foundation/qxplatform.h"
#include "tools/zmd_convertprocess.h"
#include "tools/zmd_pathtext.h"

namespace fs = std::filesystem;

namespace {

// ---- the running children, as an interrupt finds them ----
//
// A fixed table of process ids, read by the signal handler: a slot is
// taken with an atomic exchange, so the handler never sees half an entry.

constexpr int childslots = 1024;
std::atomic<pid_t> children[childslots];
std::atomic<int> interrupted{0};

static_assert(std::atomic<pid_t>::is_always_lock_free, "the interrupt handler needs lock-free atomics");

int rememberchild(pid_t pid) {
    for (int slot = 0; slot < childslots; ++slot) {
        pid_t expected = 0;
        if (children[slot].compare_exchange_strong(expected, pid)) return slot;
    }
    return -1;
}

void forgetchild(int slot) {
    if (slot >= 0) children[slot].store(0);
}

// Each child leads its own process group, so a wrapper's own children go
// with it.
void stopgroup(pid_t pid) { kill(-pid, SIGKILL); }

// Async-signal-safe: atomics and kill only. The workers see their
// children end and clean up; the main thread then ends the process.
extern "C" void onbatchinterrupt(int sig) {
    const int savederrno = errno;
    int expected = 0;
    interrupted.compare_exchange_strong(expected, sig);
    for (std::atomic<pid_t>& child : children)
        if (const pid_t pid = child.load()) stopgroup(pid);
    errno = savederrno;
}

// The folder's name holds its batch's process id: ".qxconvert-PID-XXXXXX".
constexpr char scratchprefix[] = ".qxconvert-";

pid_t batchofscratch(const std::string& name) {
    const size_t n = sizeof scratchprefix - 1;
    if (name.compare(0, n, scratchprefix) != 0) return 0;
    size_t at = n;
    pid_t pid = 0;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && at - n < 9) pid = pid * 10 + (name[at++] - '0');
    if (at == n || at >= name.size() || name[at] != '-' || name.size() - at != 7) return 0;
    return pid;
}

bool processended(pid_t pid) { return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH; }

// Only what is safe between fork and exec.
[[noreturn]] void execchild(const char* program, char* const* argv, const char* folder, [[maybe_unused]] pid_t batch) {
    setpgid(0, 0);
#ifdef __linux__
    // A batch killed outright (SIGKILL) leaves no converter running on. A
    // batch that died before the request was made sends no signal: the
    // child then has another parent already.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != batch) _exit(127);
#endif
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (null > 2) close(null);
    }
    // Files the other workers have open at this moment stay theirs.
    close_range(3, ~0u, 0);
    if (chdir(folder) == 0) execv(program, argv);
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
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    zmd_childexit exit;
    if (interrupted.load()) return exit;
    const pid_t batch = getpid();
    const pid_t pid = fork();
    if (pid < 0) return exit;
    if (pid == 0) execchild(program.c_str(), argv.data(), folder.c_str(), batch);
    setpgid(pid, pid);  // also here, so the group exists before anyone signals it
    const int slot = rememberchild(pid);
    if (interrupted.load()) stopgroup(pid);  // the handler may have run before the entry was made
    exit.started = true;
    if (timeout > 0 && !endedwithin(pid, timeout)) {
        stopgroup(pid);
        exit.timedout = true;
    }
    // Whatever of the group outlives its leader goes with it, while the
    // unreaped leader still holds the group's number.
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    stopgroup(pid);
    forgetchild(slot);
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

std::string zmd_makescratch(const fs::path& outdir) {
    std::string pattern = (outdir / (scratchprefix + std::to_string(getpid()) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return std::string();
    return pattern;
}

void zmd_removebatchleftovers(const fs::path& outdir) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(outdir, ec)) {
        const pid_t pid = batchofscratch(e.path().filename().string());
        if (pid > 0 && e.is_directory(ec) && !e.is_symlink(ec) && processended(pid)) fs::remove_all(e.path(), ec);
    }
    qxplatform::removestaletemporariesin(outdir.c_str());
}

void zmd_catchbatchinterrupts() {
    struct sigaction action {};
    action.sa_handler = onbatchinterrupt;
    sigemptyset(&action.sa_mask);
    const int interrupts[] = {SIGINT, SIGTERM, SIGHUP};
    for (int sig : interrupts) sigaddset(&action.sa_mask, sig);
    action.sa_flags = SA_RESTART;
    for (int sig : interrupts) {
        struct sigaction previous {};
        if (sigaction(sig, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
}

int zmd_batchinterrupt() { return interrupted.load(); }

void zmd_endinterrupted(int interrupt) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(interrupt, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, interrupt);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(interrupt);
    _exit(128 + interrupt);
}

fs::path zmd_programfolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path(".") : self.parent_path();
}

std::string zmd_programfile(const std::string& stem) { return stem; }

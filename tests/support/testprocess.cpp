/*
 * Runs a program as a child process and collects what it writes. runprogram prepares the arguments
 * and two pipes, then forks; the child sets up its streams, folder and caps and becomes the
 * program, while the parent drains both pipes by turns so that neither fills up and blocks the
 * child. The child is reaped once both pipes have ended, or killed at the deadline and then
 * reaped. Its status and usage go into the result last.
 */
#include "tests/support/testprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace qxtest {

namespace {

using clock_type = std::chrono::steady_clock;

// Between fork and exec only async-signal-safe calls: everything the child
// needs is prepared before the fork.
[[noreturn]] void becomechild(const processrun& run, char* const* argv, int out, int err) {
    const int nothing = open("/dev/null", O_RDONLY);
    // The copies made by dup2 do not inherit close-on-exec, so streams 0 to 2 survive execv while
    // the pipe ends they came from close. Exit code 126 stands for a failed setup, 127 for a
    // failed execv.
    if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    if (!run.folder.empty() && chdir(run.folder.c_str()) != 0) _exit(126);
    if (run.limits.addressspace && !sanitizedbuild) {
        const rlimit limit{run.limits.addressspace, run.limits.addressspace};
        setrlimit(RLIMIT_AS, &limit);
    }
    if (run.limits.filesize) {
        // An ignored signal stays ignored across execv, where a handler would be reset.
        signal(SIGXFSZ, SIG_IGN);  // a write past the cap then fails with EFBIG
        const rlimit limit{run.limits.filesize, run.limits.filesize};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(run.program.c_str(), argv);
    // Only a failed execv gets here. _exit leaves alone the stdio buffers copied from the parent,
    // which exit would write a second time.
    _exit(127);
}

// Reads whatever is ready on the open pipes; closes a pipe at its end.
void drain(int (&fds)[2], std::string* (&into)[2], int waitms) {
    pollfd polled[2];
    nfds_t n = 0;
    // Maps a poll slot back to its pipe: once standard output has ended, standard error is slot 0
    // but still pipe 1.
    int which[2];
    for (int k = 0; k < 2; ++k) {
        if (fds[k] < 0) continue;
        polled[n] = {fds[k], POLLIN, 0};
        which[n++] = k;
    }
    // A timeout or an interrupted poll is no error: the caller's loop checks the deadline and
    // calls again.
    if (n == 0 || poll(polled, n, waitms) <= 0) return;
    for (nfds_t i = 0; i < n; ++i) {
        if (!(polled[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[65536];
        // One read for each ready pipe cannot block, and it gives the other pipe its turn even
        // when this one is flooded.
        const ssize_t got = read(polled[i].fd, buffer, sizeof buffer);
        const int k = which[i];
        if (got > 0) {
            into[k]->append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            close(fds[k]);
            fds[k] = -1;
        }
    }
}

// Keeps the wait within 0 to 100 ms: 250 ms left gives 100, 40 gives 40, and a passed deadline
// gives 0. A negative value would make poll wait without end.
int millisecondsuntil(clock_type::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    return left <= 0 ? 0 : left > 100 ? 100 : static_cast<int>(left);
}

void takestatus(int status, const rusage& usage, processresult& r) {
    if (WIFEXITED(status)) r.exitcode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    // Linux counts ru_maxrss in units of 1024 bytes.
    r.peakrssbytes = double(usage.ru_maxrss) * 1024.0;
}

}  // namespace

processresult runprogram(const processrun& run) {
    processresult r;
    std::string name = run.name.empty() ? run.program.filename().string() : run.name;
    // argv points into name and arguments, so neither may change until the fork. The arguments are
    // copied because argv needs writable characters.
    std::vector<char*> argv{name.data()};
    std::vector<std::string> arguments = run.arguments;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return r;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return r;
    }
    const auto start = clock_type::now();
    const pid_t child = fork();
    if (child == 0) becomechild(run, argv.data(), out[1], err[1]);
    // The parent must drop its write ends, or the pipes would never report their end.
    close(out[1]);
    close(err[1]);
    int fds[2] = {out[0], err[0]};
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return r;
    }
    r.started = true;

    std::string* into[2] = {&r.out, &r.err};
    const auto deadline = start + std::chrono::seconds(run.limits.seconds);
    int status = 0;
    rusage usage{};
    bool ended = false;
    while (!ended) {
        // Checked before each drain, so a program that never stops writing is stopped too.
        if (clock_type::now() >= deadline) {
            // The child has not been reaped yet, so its process id cannot belong to another
            // process.
            kill(child, SIGKILL);
            r.timedout = true;
            break;
        }
        if (fds[0] >= 0 || fds[1] >= 0) {
            drain(fds, into, millisecondsuntil(deadline));
        } else {
            // Both streams closed, the program may still run.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Waiting for both pipes to end first keeps the output whole. WNOHANG lets the loop come
        // back to the deadline when the program runs on.
        ended = fds[0] < 0 && fds[1] < 0 && wait4(child, &status, WNOHANG, &usage) == child;
    }
    // After a kill this wait collects the status, which gives the result its SIGKILL, and leaves
    // no zombie.
    if (!ended) wait4(child, &status, 0, &usage);
    r.seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    for (int fd : fds)
        if (fd >= 0) close(fd);
    takestatus(status, usage, r);
    return r;
}

bool sanitizerreport(const std::string& err) {
    for (const char* finding : {"runtime error:", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                "WARNING: ThreadSanitizer", "ERROR: ThreadSanitizer"}) {
        if (err.find(finding) != std::string::npos) return true;
    }
    return false;
}

}  // namespace qxtest

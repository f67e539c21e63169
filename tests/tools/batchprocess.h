// The batch started the way a terminal starts it, not as a shell's
// background job (which begins with SIGINT ignored): SIGINT, SIGTERM and
// SIGHUP at their defaults and none blocked, so that a test can interrupt
// it as a user would; and the converters a batch started, found by their
// process groups. POSIX only.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gurdo_zmd_testing.h"

namespace gurdotest {

// Starts gurdo_zmd with the arguments, both its streams into outputfile;
// -1 when it could not be started.
inline pid_t startinspector(const std::vector<std::string>& arguments, const std::string& outputfile) {
    std::vector<std::string> args{"gurdo_zmd"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int out = open(outputfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &fallback, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int nothing = open("/dev/null", O_RDONLY);
        if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(126);
        execv(inspector.c_str(), argv.data());
        _exit(127);
    }
    close(out);
    return pid;
}

// Whether the process has ended; its status then in status. Never blocks.
inline bool ended(pid_t pid, int& status) {
    pid_t got;
    while ((got = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    return got == pid;
}

// Waits for the process to end and gives its status. A hang is a failure
// after ten minutes (a net, never a measure of speed), the process killed.
inline int waitforend(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    int status = 0;
    while (!ended(pid, status)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "process " << pid << " did not end";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

inline std::string statustext(int status) {
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    return "status " + std::to_string(status);
}

// The process ids in a file of decimal numbers, one a line.
inline std::vector<pid_t> pidsin(const std::string& file) {
    std::vector<pid_t> pids;
    std::ifstream in(file);
    for (long pid; in >> pid;) pids.push_back(static_cast<pid_t>(pid));
    return pids;
}

// The processes, zombies left out, whose process group is one of groups
// (the batch makes each converter the leader of a group of its own, so
// anything the converter started shows up too).
inline std::vector<pid_t> livingingroups(const std::vector<pid_t>& groups) {
    std::vector<pid_t> living;
    DIR* proc = opendir("/proc");
    if (!proc) {
        // No process table to read: a group is alive while it can be signalled.
        for (pid_t g : groups)
            if (kill(-g, 0) == 0) living.push_back(g);
        return living;
    }
    while (const dirent* e = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (name) state ppid pgrp ...": the name may hold anything but
        // ends at the last parenthesis.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 1));
        char state = 0;
        long parent = 0, group = 0;
        if (!(fields >> state >> parent >> group) || state == 'Z' || state == 'X') continue;
        for (pid_t g : groups)
            if (g == group) living.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return living;
}

}  // namespace gurdotest

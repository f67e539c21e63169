// The platform layer's system calls on POSIX systems.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/qxplatform.h"
#include "foundation/qxplatform_internal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define QX_HAVE_RDTSC 1
#endif

namespace qxplatform {

using namespace internal;

int64_t counter() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int64_t counterfrequency() { return 1000000000; }

uint64_t timestampcounter() {
#if QX_HAVE_RDTSC
    return __rdtsc();
#else
    return static_cast<uint64_t>(counter());
#endif
}

bool erroristerminal() { return isatty(STDERR_FILENO) == 1; }

// Names typed on a command line arrive as bytes widened to units below 256,
// so those go back as the same bytes and a UTF-8 name names the file the
// user typed. Units from 0xFF80 up are bytes widened with their sign. Only
// real wide text (units of 256 and more) is encoded, as UTF-8.
bool nativename(const qxstring& name, qxslist<char>& out) { return encodename(name, true, out); }

bool nativemodelname(const qxstring& name, qxslist<char>& out) { return encodename(name, true, out); }

namespace {

// Without O_NONBLOCK a FIFO would block the open until a writer came, and
// a device such as /dev/zero would be read without end; neither is a file
// of the user's, so only a regular file is handed out for reading.
std::FILE* openregularforreading(const char* nativename) {
    const int fd = open(nativename, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (!file) close(fd);
    return file;
}

}  // namespace

std::FILE* openfile(const char* nativename, const char* mode) {
    if (std::strcmp(mode, "rb") == 0) return openregularforreading(nativename);
    std::FILE* file = std::fopen(nativename, mode);
    if (!file) return nullptr;
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

std::FILE* openappendregular(const char* nativename, bool truncate) {
    struct stat st;
    // Looked at first so that a device is never opened at all; the check
    // on the open descriptor below closes the race with a swapped name.
    if (lstat(nativename, &st) == 0 && !S_ISREG(st.st_mode)) return nullptr;
    const int fd =
        open(nativename, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (truncate && ftruncate(fd, 0) != 0) ||
        fcntl(fd, F_SETFL, O_APPEND) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "a");
    if (!file) close(fd);
    return file;
}

int64_t regularfilesize(const char* nativename) {
    struct stat st;
    if (stat(nativename, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    // Opened as well, so that a file this process may not read stays
    // unknown; O_NONBLOCK keeps a FIFO swapped in meanwhile from blocking.
    const int fd = open(nativename, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    int64_t size = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) size = static_cast<int64_t>(lseek(fd, 0, SEEK_END));
    close(fd);
    return size;
}

namespace internal {

uint64_t processid() { return static_cast<uint64_t>(getpid()); }

[[noreturn]] void waitforend() {
    for (;;) pause();
}

void raiseheld(int interrupt) { raise(interrupt); }

void removefile(const char* name) { unlink(name); }

}  // namespace internal

namespace {

// Async-signal-safe: atomics, unlink, sigaction and raise only.
extern "C" void oninterrupt(int sig) {
    const int savederrno = errno;
    heldsignal.store(sig);
    int expected = phase_idle;
    if (commitstate.compare_exchange_strong(expected, phase_ending)) {
        removetemporaries();
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(sig, &fallback, nullptr);
        raise(sig);  // delivered, with the default action, when this handler returns
    }
    errno = savederrno;
}

// ---- staging ----

// A symbolic link is replaced through to the file it names, as writing into
// it would have done; a dangling link is replaced itself.
void resolvetarget(const char* target, qxslist<char>& out) {
    out.clear();
    struct stat st;
    if (lstat(target, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(target, nullptr)) {
            out.append(real, std::strlen(real) + 1);
            std::free(real);
            return;
        }
    }
    out.append(target, std::strlen(target) + 1);
}

// A target is either missing or a writable regular file: renaming over a
// read-only file would silently defeat its protection, and a device, FIFO
// or socket is a thing of the system, not a file of the user's.
// Without followlink the name itself must be missing or that file: a link
// is refused, as it may lead anywhere. Root passes every access check, so
// for root a file that no one may write counts as read-only too.
bool acceptabletarget(const char* target, bool followlink, struct stat& st, bool& exists) {
    exists = false;
    if ((followlink ? stat(target, &st) : lstat(target, &st)) != 0) return errno == ENOENT;
    exists = true;
    if (!S_ISREG(st.st_mode) || access(target, W_OK) != 0) return false;
    return geteuid() != 0 || (st.st_mode & 0222) != 0;
}

// Created with 0666 so the system's file-creation mask applies as it
// would to any new file. The name is entered in the interrupt table before
// the file exists, so there is no moment when an interrupt would miss it.
int createtemporary(const char* target, stagedfile& out) {
    static std::atomic<uint64_t> serial{0};
    for (int tries = 0; tries < 100; ++tries) {
        temporaryname(target, serial.fetch_add(1), out.temporary);
        const int slot = remembertemporary(out.temporary.data);
        if (slot < 0) break;
        const int fd = open(out.temporary.data, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (claimedbyinterrupt(slot)) {
                unlink(out.temporary.data);
                waitforend();
            }
            out.slot = slot;
            return fd;
        }
        const int failure = errno;
        forgettemporary(slot);
        if (failure != EEXIST) break;  // a name left by an earlier process is skipped
    }
    out.temporary.clear();
    return -1;
}

// Owner and group first: changing them clears set-id bits, which the mode
// then restores. Either may be refused to a process without the right.
void keepownerandmode(int fd, const struct stat& target) {
    if (fchown(fd, target.st_uid, target.st_gid) != 0) {
        [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), target.st_gid);
    }
    fchmod(fd, target.st_mode & 07777);
}

bool syncandclose(std::FILE* file) {
    bool ok = std::fflush(file) == 0;
    ok = fsync(fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

// A process id in use by another process keeps its files, whoever that
// process is: a wrong guess may only leave a stale file, never remove a
// live one. This process's own id may come from an earlier process (ids
// repeat, in containers from one run to the next).
bool writerended(uint64_t pid, const char* name) {
    if (pid == processid()) return !remembered(name);
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

namespace internal {

bool targetacceptable(const char* target, bool followlink) {
    struct stat st;
    bool exists;
    return acceptabletarget(target, followlink, st, exists);
}

bool renameover(const char* from, const char* to) { return std::rename(from, to) == 0; }

// The folder's entry is what a rename changes; syncing it makes the
// renames themselves durable. Some file systems cannot sync a folder,
// which changes nothing about the renames, so a failure is not reported.
void syncfolderof(const char* target) {
    const char* slash = lastseparator(target);
    qxslist<char> folder;
    if (!slash) {
        folder.append(".", 1);
    } else {
        folder.append(target, slash == target ? 1 : static_cast<uint64_t>(slash - target));
    }
    folder.push(0);
    const int fd = open(folder.data, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace internal

std::FILE* beginstaged(const char* nativename, stagedfile& out) {
    discardstaged(out);
    if (out.followlink) {
        resolvetarget(nativename, out.target);
    } else {
        out.target.clear();
        out.target.append(nativename, std::strlen(nativename) + 1);
    }
    struct stat st;
    bool exists;
    if (!acceptabletarget(out.target.data, out.followlink, st, exists)) return nullptr;
    const int fd = createtemporary(out.target.data, out);
    if (fd < 0) return nullptr;
    if (exists) keepownerandmode(fd, st);
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        discardstaged(out);
    }
    return file;
}

bool finishstaged(std::FILE* file, bool written, stagedfile& out) {
    if (!syncandclose(file) || !written) {
        discardstaged(out);
        return false;
    }
    return true;
}

void catchinterrupts() {
    struct sigaction action {};
    action.sa_handler = oninterrupt;
    sigemptyset(&action.sa_mask);
    const int interrupts[] = {SIGINT, SIGTERM, SIGHUP};
    for (int sig : interrupts) sigaddset(&action.sa_mask, sig);
    action.sa_flags = SA_RESTART;
    for (int sig : interrupts) {
        struct sigaction previous {};
        if (sigaction(sig, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
    sigaction(SIGPIPE, &ignore, nullptr);
}

void removestaletemporaries() { removestaletemporariesin("."); }

void removestaletemporariesin(const char* foldername) {
    const int at = open(foldername, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) return;
    DIR* folder = fdopendir(at);
    if (!folder) {
        close(at);
        return;
    }
    while (const dirent* entry = readdir(folder)) {
        const uint64_t pid = writerofname(entry->d_name);
        if (pid == 0 || !writerended(pid, entry->d_name)) continue;
        struct stat st;
        if (fstatat(at, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            unlinkat(at, entry->d_name, 0);
    }
    closedir(folder);
}

bool samefile(const char* a, const char* b) {
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

#ifdef __linux__
// The cgroup (version 2) this process is in, from /proc/self/cgroup's
// line "0::/PATH"; empty when there is none.
std::string cgroupfolder() {
    std::FILE* f = std::fopen("/proc/self/cgroup", "re");
    if (!f) return std::string();
    char line[4096];
    std::string folder;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "0::", 3) != 0) continue;
        folder = line + 3;
        while (!folder.empty() && (folder.back() == '\n' || folder.back() == '/')) folder.pop_back();
        folder = "/sys/fs/cgroup" + folder;
        break;
    }
    std::fclose(f);
    return folder;
}

// The tightest cpu.max from the process's cgroup up to the root: a parent's
// quota bounds its children's.
uint32_t cgroupprocessors() {
    std::string folder = cgroupfolder();
    uint32_t least = 0;
    while (folder.size() >= std::strlen("/sys/fs/cgroup")) {
        if (std::FILE* f = std::fopen((folder + "/cpu.max").c_str(), "re")) {
            char text[128] = {};
            if (std::fgets(text, sizeof text, f)) {
                const uint32_t n = quotaprocessors(text);
                if (n && (!least || n < least)) least = n;
            }
            std::fclose(f);
        }
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos || slash == 0) break;
        folder.resize(slash);
    }
    return least;
}
#endif

}  // namespace

uint32_t usableprocessors() {
    uint32_t n = 0;
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) n = static_cast<uint32_t>(CPU_COUNT(&set));
    const uint32_t quota = cgroupprocessors();
    if (quota && (n == 0 || quota < n)) n = quota;
#endif
    if (n == 0) {
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        n = online > 0 ? static_cast<uint32_t>(online) : 1;
    }
    return n;
}

bool setenvironment(const char* name, const char* value) { return setenv(name, value, 1) == 0; }

}  // namespace qxplatform

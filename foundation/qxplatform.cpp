// POSIX implementation of the platform layer.
#include "foundation/qxplatform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <atomic>
#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define QX_HAVE_RDTSC 1
#endif

namespace qxplatform {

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

void writeconsole(const void* bytes, uint64_t n) {
    if (n) std::fwrite(bytes, 1, static_cast<size_t>(n), stdout);
    std::fflush(stdout);
}

void writeerror(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

bool erroristerminal() { return isatty(STDERR_FILENO) == 1; }

namespace {

void pushutf8(qxslist<char>& out, uint32_t cp) {
    if (cp < 0x800) {
        out.push(static_cast<char>(0xC0 | (cp >> 6)));
    } else if (cp < 0x10000) {
        out.push(static_cast<char>(0xE0 | (cp >> 12)));
        out.push(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    } else {
        out.push(static_cast<char>(0xF0 | (cp >> 18)));
        out.push(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    }
    out.push(static_cast<char>(0x80 | (cp & 0x3F)));
}

bool ishighsurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool islowsurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

// Names typed on a command line arrive as bytes widened to units below 256,
// so those go back as the same bytes and a UTF-8 name names the file the
// user typed. Units from 0xFF80 up are bytes widened with their sign. Only
// real wide text (units of 256 and more) is encoded, as UTF-8.
bool nativename(const qxstring& name, qxslist<char>& out) {
    out.clear();
    const uint64_t n = name.length();
    if (n == 0 || n > maxnameunits) return false;
    for (uint64_t i = 0; i < n; ++i) {
        uint32_t u = name[i];
        if (u == 0) return false;
        if (u < 256 || u >= 0xFF80) {
            out.push(static_cast<char>(u & 0xFF));
        } else if (ishighsurrogate(u) && i + 1 < n && islowsurrogate(name[i + 1])) {
            pushutf8(out, 0x10000 + ((u - 0xD800) << 10) + (name[i + 1] - 0xDC00u));
            ++i;
        } else {
            pushutf8(out, u);
        }
    }
    out.push(0);
    return true;
}

std::FILE* openfile(const char* nativename, const char* mode) {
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
    const int fd = open(nativename, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                        0666);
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

namespace {

// ---- the names an interrupt removes ----
//
// A fixed table in static storage, read by the signal handler: every
// change of an entry goes through its atomic state, and the handler only
// claims entries that are complete, so it never reads a name half written.

enum pendingstate : int { pending_free, pending_filling, pending_ready, pending_claimed };

constexpr int pendingslots = 16;
constexpr uint64_t pendingnamebytes = 4352;  // a resolved path and our suffix

struct pendingname {
    std::atomic<int> state{pending_free};
    char name[pendingnamebytes];
};

pendingname pendingnames[pendingslots];

// The commit of a set of files is not interrupted half way: a signal that
// arrives meanwhile is held and raised again once the renames are done.
enum commitphase : int { phase_idle, phase_committing, phase_ending };

std::atomic<int> commitstate{phase_idle};
std::atomic<int> heldsignal{0};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");

// The process is being ended by a signal on another thread; this thread
// must not go on changing files meanwhile.
[[noreturn]] void waitforend() {
    for (;;) pause();
}

int remembertemporary(const char* name) {
    const uint64_t n = std::strlen(name) + 1;
    if (n > pendingnamebytes) return -1;
    for (int slot = 0; slot < pendingslots; ++slot) {
        int expected = pending_free;
        if (!pendingnames[slot].state.compare_exchange_strong(expected, pending_filling)) continue;
        std::memcpy(pendingnames[slot].name, name, n);
        pendingnames[slot].state.store(pending_ready);
        return slot;
    }
    return -1;
}

void forgettemporary(int slot) {
    if (slot < 0) return;
    int expected = pending_ready;
    if (!pendingnames[slot].state.compare_exchange_strong(expected, pending_free)) waitforend();
}

bool claimedbyinterrupt(int slot) { return pendingnames[slot].state.load() == pending_claimed; }

bool remembered(const char* name) {
    for (const pendingname& entry : pendingnames)
        if (entry.state.load() == pending_ready && std::strcmp(entry.name, name) == 0) return true;
    return false;
}

// Async-signal-safe: atomics, unlink, sigaction and raise only.
void removetemporaries() {
    for (pendingname& entry : pendingnames) {
        int expected = pending_ready;
        if (entry.state.compare_exchange_strong(expected, pending_claimed)) unlink(entry.name);
    }
}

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

void holdinterrupts() {
    int expected = phase_idle;
    if (!commitstate.compare_exchange_strong(expected, phase_committing)) waitforend();
}

void releaseinterrupts() {
    commitstate.store(phase_idle);
    if (const int sig = heldsignal.exchange(0)) raise(sig);
}

// ---- staging and committing ----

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
bool targetacceptable(const char* target, struct stat& st, bool& exists) {
    exists = false;
    if (stat(target, &st) != 0) return errno == ENOENT;
    exists = true;
    return S_ISREG(st.st_mode) && access(target, W_OK) == 0;
}

bool targetacceptable(const char* target) {
    struct stat st;
    bool exists;
    return targetacceptable(target, st, exists);
}

void appendtext(qxslist<char>& out, const char* text) { out.append(text, std::strlen(text)); }

void appendnumber(qxslist<char>& out, uint64_t value) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    while (n) out.push(digits[--n]);
}

constexpr const char temporarysuffix[] = ".qxpart";
constexpr uint64_t longestbaseinname = 200;

// "dir/.name.<pid>-<serial>.qxpart" beside the target, so the rename stays
// within one file system. Long names leave out the name to stay within the
// system's limit for one path component.
void temporaryname(const char* target, uint64_t serial, qxslist<char>& out) {
    out.clear();
    const char* slash = std::strrchr(target, '/');
    const char* base = slash ? slash + 1 : target;
    if (slash) out.append(target, static_cast<uint64_t>(base - target));
    out.push('.');
    if (std::strlen(base) <= longestbaseinname) {
        appendtext(out, base);
        out.push('.');
    }
    appendnumber(out, static_cast<uint64_t>(getpid()));
    out.push('-');
    appendnumber(out, serial);
    appendtext(out, temporarysuffix);
    out.push(0);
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

// The folder's entry is what a rename changes; syncing it makes the
// renames themselves durable. Some file systems cannot sync a folder,
// which changes nothing about the renames, so a failure is not reported.
void syncfolderof(const char* target) {
    const char* slash = std::strrchr(target, '/');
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

bool samefolder(const char* a, const char* b) {
    const char* sa = std::strrchr(a, '/');
    const char* sb = std::strrchr(b, '/');
    const uint64_t la = sa ? static_cast<uint64_t>(sa - a) : 0;
    const uint64_t lb = sb ? static_cast<uint64_t>(sb - b) : 0;
    return (sa != nullptr) == (sb != nullptr) && la == lb && std::memcmp(a, b, la) == 0;
}

// ---- stale temporary files ----

bool isdecimaldigit(char c) { return c >= '0' && c <= '9'; }

// The writer's process id of a name ".<name>.<pid>-<serial>.qxpart" or
// ".<pid>-<serial>.qxpart"; 0 for any other name.
pid_t writerofname(const char* name) {
    const uint64_t n = std::strlen(name);
    const uint64_t suffix = sizeof temporarysuffix - 1;
    if (n <= suffix + 1 || name[0] != '.' || std::strcmp(name + n - suffix, temporarysuffix) != 0) return 0;
    uint64_t at = n - suffix;
    const uint64_t serialend = at;
    while (at > 0 && isdecimaldigit(name[at - 1])) --at;
    if (at == serialend || at == 0 || name[at - 1] != '-') return 0;
    const uint64_t pidend = --at;
    while (at > 0 && isdecimaldigit(name[at - 1])) --at;
    if (at == pidend || at == 0 || name[at - 1] != '.' || pidend - at > 9) return 0;
    int64_t pid = 0;
    for (uint64_t i = at; i < pidend; ++i) pid = pid * 10 + (name[i] - '0');
    return pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// A process id in use by another process keeps its files, whoever that
// process is: a wrong guess may only leave a stale file, never remove a
// live one. This process's own id may come from an earlier process (ids
// repeat, in containers from one run to the next).
bool writerended(pid_t pid, const char* name) {
    if (pid == getpid()) return !remembered(name);
    return kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::FILE* beginstaged(const char* nativename, stagedfile& out) {
    discardstaged(out);
    resolvetarget(nativename, out.target);
    struct stat st;
    bool exists;
    if (!targetacceptable(out.target.data, st, exists)) return nullptr;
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

bool appendstaged(std::FILE* file, const void* bytes, uint64_t n) {
    return n == 0 || std::fwrite(bytes, 1, static_cast<size_t>(n), file) == n;
}

bool finishstaged(std::FILE* file, bool written, stagedfile& out) {
    if (!syncandclose(file) || !written) {
        discardstaged(out);
        return false;
    }
    return true;
}

bool stagefile(const char* nativename, const void* bytes, uint64_t n, stagedfile& out) {
    std::FILE* file = beginstaged(nativename, out);
    if (!file) return false;
    return finishstaged(file, appendstaged(file, bytes, n), out);
}

uint64_t commitstaged(stagedfile* files, uint64_t count) {
    holdinterrupts();
    uint64_t refused = count;
    for (uint64_t i = 0; i < count && refused == count; ++i)
        if (files[i].temporary.empty() || !targetacceptable(files[i].target.data)) refused = i;
    uint64_t placed = 0;
    while (refused == count && placed < count) {
        stagedfile& file = files[placed];
        if (std::rename(file.temporary.data, file.target.data) != 0) break;
        forgettemporary(file.slot);
        file.slot = -1;
        file.temporary.clear();
        ++placed;
    }
    for (uint64_t i = 0; i < placed; ++i)
        if (i == 0 || !samefolder(files[i].target.data, files[i - 1].target.data)) syncfolderof(files[i].target.data);
    releaseinterrupts();
    return refused < count ? refused : placed;
}

void discardstaged(stagedfile& file) {
    if (!file.temporary.empty() && file.slot >= 0) {
        unlink(file.temporary.data);  // before forgetting, so an interrupt in between still removes it
        forgettemporary(file.slot);
    }
    file.slot = -1;
    file.temporary.clear();
}

bool replacefile(const char* nativename, const void* bytes, uint64_t n) {
    stagedfile file;
    if (!stagefile(nativename, bytes, n, file)) return false;
    const bool placed = commitstaged(&file, 1) == 1;
    discardstaged(file);
    return placed;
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
}

void removestaletemporaries() {
    DIR* folder = opendir(".");
    if (!folder) return;
    while (const dirent* entry = readdir(folder)) {
        const pid_t pid = writerofname(entry->d_name);
        if (pid == 0 || !writerended(pid, entry->d_name)) continue;
        struct stat st;
        if (lstat(entry->d_name, &st) == 0 && S_ISREG(st.st_mode)) unlink(entry->d_name);
    }
    closedir(folder);
}

}  // namespace qxplatform

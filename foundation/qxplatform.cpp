// POSIX implementation of the platform layer.
#include "foundation/qxplatform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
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

int64_t lengthofopenfile(std::FILE* file) {
    if (fseeko(file, 0, SEEK_END) != 0) return -1;
    return static_cast<int64_t>(ftello(file));
}

namespace {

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

// An existing target must be a writable file: replacing a read-only file
// by rename would silently defeat its protection.
bool targetacceptable(const char* target) {
    struct stat st;
    if (stat(target, &st) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) return false;
    return access(target, W_OK) == 0;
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

// "dir/.name.<pid>.<k>.tmp" beside the target, so the rename stays within
// one file system. Long names leave out the name to stay within the
// system's limit for one path component.
void temporaryname(const char* target, uint64_t attempt, qxslist<char>& out) {
    out.clear();
    const char* slash = std::strrchr(target, '/');
    const char* base = slash ? slash + 1 : target;
    if (slash) out.append(target, static_cast<uint64_t>(base - target));
    out.push('.');
    if (std::strlen(base) <= 200) {
        appendtext(out, base);
        out.push('.');
    }
    appendnumber(out, static_cast<uint64_t>(getpid()));
    out.push('.');
    appendnumber(out, attempt);
    appendtext(out, ".tmp");
    out.push(0);
}

// Created with 0666 so the system's file-creation mask applies as it
// would to any new file. A name left behind by an earlier process with the
// same id is skipped, not reused.
int createtemporary(const char* target, qxslist<char>& tempname) {
    static uint64_t serial = 0;
    for (int tries = 0; tries < 100; ++tries) {
        temporaryname(target, __atomic_fetch_add(&serial, 1, __ATOMIC_RELAXED), tempname);
        int fd = open(tempname.data, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool writeandsync(int fd, const void* bytes, uint64_t n) {
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        return false;
    }
    bool ok = n == 0 || std::fwrite(bytes, 1, static_cast<size_t>(n), file) == n;
    ok = std::fflush(file) == 0 && ok;
    ok = fsync(fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

}  // namespace

bool replacefile(const char* nativename, const void* bytes, uint64_t n) {
    qxslist<char> target;
    resolvetarget(nativename, target);
    if (!targetacceptable(target.data)) return false;
    qxslist<char> tempname;
    int fd = createtemporary(target.data, tempname);
    if (fd < 0) return false;
    if (!writeandsync(fd, bytes, n) || std::rename(tempname.data, target.data) != 0) {
        unlink(tempname.data);
        return false;
    }
    return true;
}

}  // namespace qxplatform

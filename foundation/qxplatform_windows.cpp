// The platform layer's system calls on Windows. Native names are UTF-8
// throughout our code and become UTF-16 only at the system call, so every
// character of a name reaches the file system.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <intrin.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/qxplatform.h"
#include "foundation/qxplatform_internal.h"

namespace qxplatform {

using namespace internal;

int64_t counter() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

int64_t counterfrequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

uint64_t timestampcounter() { return __rdtsc(); }

bool erroristerminal() { return _isatty(_fileno(stderr)) != 0; }

// The units are UTF-16 text here (the program's arguments come as such),
// so each is a character, never a byte.
bool nativename(const qxstring& name, qxslist<char>& out) { return encodename(name, false, out); }

namespace {

std::wstring wide(const char* utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

DWORD attributesof(const std::wstring& name) {
    return name.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(name.c_str());
}

bool isfolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A disk file, not a console, pipe or device.
bool isdiskfile(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::FILE* streamof(HANDLE handle, int flags, const char* mode) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, mode);
    if (!file) _close(fd);
    return file;
}

}  // namespace

std::FILE* openfile(const char* nativename, const char* mode) {
    const std::wstring name = wide(nativename);
    if (name.empty()) return nullptr;
    if (isfolder(attributesof(name))) {
        errno = EISDIR;
        return nullptr;
    }
    // For reading, only a disk file: a named pipe or a device would block
    // or never end.
    if (std::strcmp(mode, "rb") == 0) {
        HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return nullptr;
        if (!isdiskfile(handle)) {
            CloseHandle(handle);
            errno = EINVAL;
            return nullptr;
        }
        return streamof(handle, _O_RDONLY | _O_BINARY, "rb");
    }
    return _wfopen(name.c_str(), wide(mode).c_str());
}

// A reparse point (a link) is neither followed nor replaced. The stream is
// in text mode, so each line of the log ends in CR LF, as text files do here.
std::FILE* openappendregular(const char* nativename, bool truncate) {
    const std::wstring name = wide(nativename);
    const DWORD attributes = attributesof(name);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)))
        return nullptr;
    if (name.empty()) return nullptr;
    HANDLE handle = CreateFileW(name.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    if (!isdiskfile(handle)) {
        CloseHandle(handle);
        return nullptr;
    }
    if (truncate) {
        // Emptied through a second handle: an append-only one may not set the end.
        HANDLE sizer = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (sizer == INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
            return nullptr;
        }
        CloseHandle(sizer);
    }
    return streamof(handle, _O_APPEND | _O_TEXT, "at");
}

int64_t regularfilesize(const char* nativename) {
    const std::wstring name = wide(nativename);
    if (name.empty()) return -1;
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    int64_t size = -1;
    LARGE_INTEGER length;
    if (isdiskfile(handle) && GetFileSizeEx(handle, &length)) size = length.QuadPart;
    CloseHandle(handle);
    return size;
}

namespace internal {

uint64_t processid() { return GetCurrentProcessId(); }

[[noreturn]] void waitforend() {
    for (;;) Sleep(INFINITE);
}

// The handler thread that held the interrupt ends the process itself once
// the commit is done; this thread changes no more files meanwhile.
void raiseheld(int) { waitforend(); }

void removefile(const char* name) {
    const std::wstring wname = wide(name);
    if (!wname.empty()) DeleteFileW(wname.c_str());
}

// Missing, or a writable regular file; without followlink a link (a
// reparse point) is refused as well.
bool targetacceptable(const char* target, bool followlink) {
    const DWORD attributes = attributesof(wide(target));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    const DWORD refused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY |
                          (followlink ? 0 : FILE_ATTRIBUTE_REPARSE_POINT);
    return !(attributes & refused);
}

bool renameover(const char* from, const char* to) {
    const std::wstring wfrom = wide(from), wto = wide(to);
    return !wfrom.empty() && !wto.empty() &&
           MoveFileExW(wfrom.c_str(), wto.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// MOVEFILE_WRITE_THROUGH already waits for each rename to reach the disk.
void syncfolderof(const char*) {}

}  // namespace internal

namespace {

// ---- the console's interrupts ----

// Runs on a thread of its own. A commit under way is let finish; then the
// temporary files go and the default handler ends the process.
BOOL WINAPI oninterrupt(DWORD event) {
    heldsignal.store(static_cast<int>(event) + 1);
    for (;;) {
        int expected = phase_idle;
        if (commitstate.compare_exchange_strong(expected, phase_ending)) break;
        if (expected == phase_ending) return FALSE;
        Sleep(1);
    }
    removetemporaries();
    return FALSE;
}

// ---- staging ----

// Created new beside the target; the name is entered in the interrupt
// table before the file exists, so there is no moment when an interrupt
// would miss it.
HANDLE createtemporary(const char* target, stagedfile& out) {
    static std::atomic<uint64_t> serial{0};
    for (int tries = 0; tries < 100; ++tries) {
        temporaryname(target, serial.fetch_add(1), out.temporary);
        const int slot = remembertemporary(out.temporary.data);
        if (slot < 0) break;
        const std::wstring name = wide(out.temporary.data);
        HANDLE handle = name.empty() ? INVALID_HANDLE_VALUE
                                     : CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            if (claimedbyinterrupt(slot)) {
                CloseHandle(handle);
                DeleteFileW(name.c_str());
                waitforend();
            }
            out.slot = slot;
            return handle;
        }
        const DWORD failure = GetLastError();
        forgettemporary(slot);
        if (failure != ERROR_FILE_EXISTS && failure != ERROR_ALREADY_EXISTS) break;
    }
    out.temporary.clear();
    return INVALID_HANDLE_VALUE;
}

// A writer's id in use by a running process keeps its files; this
// process's own id may come from an earlier process.
bool writerended(uint64_t pid, const char* name) {
    if (pid == processid()) return !remembered(name);
    if (pid > 0xFFFFFFFFu) return true;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return ended;
}

std::string narrow(const wchar_t* utf16) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

}  // namespace

bool nativemodelname(const qxstring& name, qxslist<char>& out) {
    qxslist<char> bytes;
    if (!encodename(name, true, bytes)) {
        out.clear();
        return false;
    }
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data, -1, nullptr, 0);
    if (n <= 1) {
        out.clear();
        return false;
    }
    std::wstring utf16(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data, -1, utf16.data(), n);
    const std::string utf8 = narrow(utf16.c_str());
    out.clear();
    out.append(utf8.c_str(), utf8.size() + 1);
    return true;
}

// Links are not resolved: a rename over a link on Windows replaces the
// link, which the folder's owner chose to make.
std::FILE* beginstaged(const char* nativename, stagedfile& out) {
    discardstaged(out);
    out.target.clear();
    out.target.append(nativename, std::strlen(nativename) + 1);
    if (!targetacceptable(out.target.data, out.followlink)) return nullptr;
    HANDLE handle = createtemporary(out.target.data, out);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
    std::FILE* file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (!file) {
        if (fd >= 0) {
            _close(fd);
        } else {
            CloseHandle(handle);
        }
        discardstaged(out);
    }
    return file;
}

bool finishstaged(std::FILE* file, bool written, stagedfile& out) {
    bool ok = std::fflush(file) == 0;
    ok = FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok || !written) {
        discardstaged(out);
        return false;
    }
    return true;
}

void catchinterrupts() { SetConsoleCtrlHandler(oninterrupt, TRUE); }

void removestaletemporaries() { removestaletemporariesin("."); }

void removestaletemporariesin(const char* folder) {
    const std::wstring prefix = wide(folder) + L"\\";
    if (prefix.size() < 2) return;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((prefix + L".*.qxpart").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        const std::string name = narrow(entry.cFileName);
        const uint64_t pid = writerofname(name.c_str());
        if (pid != 0 && writerended(pid, name.c_str())) DeleteFileW((prefix + entry.cFileName).c_str());
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

namespace {

bool fileidentity(const char* name, BY_HANDLE_FILE_INFORMATION& info) {
    const std::wstring wname = wide(name);
    if (wname.empty()) return false;
    HANDLE handle = CreateFileW(wname.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return known;
}

}  // namespace

bool samefile(const char* a, const char* b) {
    BY_HANDLE_FILE_INFORMATION ia, ib;
    return fileidentity(a, ia) && fileidentity(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

uint32_t usableprocessors() {
    DWORD_PTR process = 0, system = 0;
    uint32_t n = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (DWORD_PTR bits = process; bits; bits &= bits - 1) ++n;
    if (n == 0) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        n = info.dwNumberOfProcessors ? info.dwNumberOfProcessors : 1;
    }
    return n;
}

// Both the C library's copy, which getenv reads, and the system's, which
// CreateProcess hands on.
bool setenvironment(const char* name, const char* value) {
    return _putenv_s(name, value) == 0 && SetEnvironmentVariableA(name, value);
}

}  // namespace qxplatform

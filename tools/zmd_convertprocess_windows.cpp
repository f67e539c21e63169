// The batch's system calls on Windows: CreateProcessW with the quoted
// command line in UTF-16, a wait with a time limit, a scratch folder under
// a random name. Our names are UTF-8 and become UTF-16 only at the call.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#define _CRT_RAND_S
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "tools/zmd_childcommandline.h"
#include "tools/zmd_convertprocess.h"
#include "tools/zmd_pathtext.h"

namespace fs = std::filesystem;

namespace {

std::wstring wide(const std::string& utf8) { return zmd_path(utf8).wstring(); }

HANDLE opennull() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       OPEN_EXISTING, 0, nullptr);
}

// The child inherits the null device and nothing else: the C runtime opens
// files inheritable, and a file another worker has open at this moment
// must not stay open in a converter that outlives its writing.
struct inheritlist {
    std::unique_ptr<char[]> storage;
    LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
    HANDLE only = INVALID_HANDLE_VALUE;

    bool make(HANDLE handle) {
        only = handle;
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage = std::make_unique<char[]>(size);
        list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.get());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
            list = nullptr;
            return false;
        }
        return UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &only, sizeof only, nullptr,
                                         nullptr);
    }
    ~inheritlist() {
        if (list) DeleteProcThreadAttributeList(list);
    }
};

// An exception that ended the process (NTSTATUS of error severity) is
// its crash; anything else is the code it exited with.
void record(DWORD code, zmd_childexit& exit) {
    if ((code >> 30) == 3 && code != 0xFFFFFFFFu) {
        exit.signal = static_cast<int>(code);
    } else {
        exit.exitcode = static_cast<int>(code);
    }
}

DWORD milliseconds(double timeout) {
    if (timeout <= 0) return INFINITE;
    const double ms = std::ceil(timeout * 1000);
    return ms >= static_cast<double>(INFINITE - 1) ? INFINITE - 1 : static_cast<DWORD>(ms);
}

void waitfor(HANDLE process, double timeout, zmd_childexit& exit) {
    if (WaitForSingleObject(process, milliseconds(timeout)) == WAIT_TIMEOUT) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, INFINITE);
        exit.timedout = true;
        return;
    }
    DWORD code = 0;
    if (GetExitCodeProcess(process, &code)) record(code, exit);
}

// Six letters and digits from the system's random source, as mkdtemp
// gives; false when the source fails.
bool randomsuffix(std::wstring& out) {
    static const wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    out.clear();
    for (int i = 0; i < 6; ++i) {
        unsigned int r = 0;
        if (rand_s(&r) != 0) return false;
        out += letters[r % (sizeof letters / sizeof letters[0] - 1)];
    }
    return true;
}

}  // namespace

zmd_childexit zmd_runchild(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& folder, double timeout) {
    zmd_childexit exit;
    const std::wstring wprogram = wide(program), wfolder = wide(folder);
    std::wstring line = wide(zmd_childcommandline(program, arguments));
    HANDLE null = opennull();
    if (null == INVALID_HANDLE_VALUE) return exit;
    inheritlist inherit;
    STARTUPINFOEXW start{};
    start.StartupInfo.cb = sizeof start;
    start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    start.StartupInfo.hStdInput = start.StartupInfo.hStdOutput = start.StartupInfo.hStdError = null;
    PROCESS_INFORMATION child{};
    if (inherit.make(null)) {
        start.lpAttributeList = inherit.list;
        // The child stays on our console, so Ctrl+C reaches it as on a terminal.
        exit.started =
            CreateProcessW(wprogram.c_str(), line.data(), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT, nullptr,
                           wfolder.c_str(), &start.StartupInfo, &child) != 0;
    }
    CloseHandle(null);
    if (!exit.started) return exit;
    CloseHandle(child.hThread);
    waitfor(child.hProcess, timeout, exit);
    CloseHandle(child.hProcess);
    return exit;
}

std::string zmd_signalname(int signal) {
    static const struct {
        DWORD code;
        const char* name;
    } names[] = {{0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},
                 {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},
                 {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
                 {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},
                 {0xC0000409, "STATUS_STACK_BUFFER_OVERRUN"},
                 {0xC0000374, "STATUS_HEAP_CORRUPTION"},
                 {0xC0000017, "STATUS_NO_MEMORY"},
                 {0xC000013A, "STATUS_CONTROL_C_EXIT"}};
    const DWORD code = static_cast<DWORD>(signal);
    for (const auto& n : names)
        if (n.code == code) return n.name;
    char text[32];
    std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(code));
    return text;
}

// CreateDirectoryW fails on a name that exists, so a folder planted under
// the name is never taken for ours. The folder gets the output folder's
// inherited permissions, as every file the batch writes there does.
std::string zmd_makescratch(const fs::path& outdir, const std::string& name) {
    const fs::path stem = outdir / zmd_path("." + name + ".convert-");
    std::wstring suffix;
    for (int tries = 0; tries < 100 && randomsuffix(suffix); ++tries) {
        const fs::path candidate = stem.native() + suffix;
        if (CreateDirectoryW(candidate.c_str(), nullptr)) return zmd_text(candidate);
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return std::string();
}

fs::path zmd_programfolder() {
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (n == 0) return fs::path(".");
        if (n < self.size()) {
            self.resize(n);
            return fs::path(self).parent_path();
        }
        self.resize(self.size() * 2);
    }
}

std::string zmd_programfile(const std::string& stem) { return stem + ".exe"; }

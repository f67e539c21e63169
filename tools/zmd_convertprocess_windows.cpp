// The batch's system calls on Windows: CreateProcessW with the quoted
// command line in UTF-16, a wait with a time limit, a scratch folder under
// a random name. Our names are UTF-8 and become UTF-16 only at the call.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#define _CRT_RAND_S
#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "foundation/qxplatform.h"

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

// ---- the running children's jobs, as an interrupt finds them ----

constexpr int childslots = 1024;
std::atomic<HANDLE> jobs[childslots];
std::atomic<int> interrupted{0};

int rememberjob(HANDLE job) {
    for (int slot = 0; slot < childslots; ++slot) {
        HANDLE expected = nullptr;
        if (jobs[slot].compare_exchange_strong(expected, job)) return slot;
    }
    return -1;
}

void forgetjob(int slot) {
    if (slot >= 0) jobs[slot].store(nullptr);
}

// Runs on a thread of its own: every child's job ends at once; the
// workers then clean up and the main thread ends the process.
BOOL WINAPI onbatchinterrupt(DWORD event) {
    int expected = 0;
    interrupted.compare_exchange_strong(expected, static_cast<int>(event) + 1);
    for (std::atomic<HANDLE>& job : jobs)
        if (HANDLE j = job.load()) TerminateJobObject(j, 1);
    return TRUE;
}

// A job that ends whatever is left in it when its handle is closed, so a
// child's own children go with it.
HANDLE makejob() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

constexpr wchar_t scratchprefix[] = L".qxconvert-";

DWORD batchofscratch(const std::wstring& name) {
    const size_t n = sizeof scratchprefix / sizeof scratchprefix[0] - 1;
    if (name.compare(0, n, scratchprefix) != 0) return 0;
    size_t at = n;
    DWORD pid = 0;
    while (at < name.size() && name[at] >= L'0' && name[at] <= L'9' && at - n < 9) pid = pid * 10 + (name[at++] - L'0');
    if (at == n || at >= name.size() || name[at] != L'-' || name.size() - at != 7) return 0;
    return pid;
}

bool processended(DWORD pid) {
    if (pid == GetCurrentProcessId()) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return ended;
}

void waitfor(HANDLE process, HANDLE job, double timeout, zmd_childexit& exit) {
    if (WaitForSingleObject(process, milliseconds(timeout)) == WAIT_TIMEOUT) {
        if (job) TerminateJobObject(job, 1);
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
    if (interrupted.load()) return exit;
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
        exit.started = CreateProcessW(wprogram.c_str(), line.data(), nullptr, nullptr, TRUE,
                                      EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED, nullptr, wfolder.c_str(),
                                      &start.StartupInfo, &child) != 0;
    }
    CloseHandle(null);
    if (!exit.started) return exit;
    // In its job before it runs, so nothing it starts escapes the job.
    HANDLE job = makejob();
    if (job && !AssignProcessToJobObject(job, child.hProcess)) {
        CloseHandle(job);
        job = nullptr;
    }
    const int slot = job ? rememberjob(job) : -1;
    if (interrupted.load() && job) TerminateJobObject(job, 1);
    ResumeThread(child.hThread);
    CloseHandle(child.hThread);
    waitfor(child.hProcess, job, timeout, exit);
    CloseHandle(child.hProcess);
    forgetjob(slot);
    if (job) CloseHandle(job);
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
std::string zmd_makescratch(const fs::path& outdir) {
    const fs::path stem = outdir / (scratchprefix + std::to_wstring(GetCurrentProcessId()) + L"-");
    std::wstring suffix;
    for (int tries = 0; tries < 100 && randomsuffix(suffix); ++tries) {
        const fs::path candidate = stem.native() + suffix;
        if (CreateDirectoryW(candidate.c_str(), nullptr)) return zmd_text(candidate);
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return std::string();
}

void zmd_removebatchleftovers(const fs::path& outdir) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(outdir, ec)) {
        const DWORD pid = batchofscratch(e.path().filename().wstring());
        if (pid > 0 && e.is_directory(ec) && !e.is_symlink(ec) && processended(pid)) fs::remove_all(e.path(), ec);
    }
    qxplatform::removestaletemporariesin(zmd_text(outdir).c_str());
}

void zmd_catchbatchinterrupts() { SetConsoleCtrlHandler(onbatchinterrupt, TRUE); }

int zmd_batchinterrupt() { return interrupted.load(); }

void zmd_endinterrupted(int) { ExitProcess(0xC000013A); }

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

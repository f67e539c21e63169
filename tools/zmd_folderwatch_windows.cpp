// The folder watch with ReadDirectoryChangesW: one overlapped read per
// folder, waited on together. Names are UTF-8 outside, UTF-16 at the call.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cmath>
#include <filesystem>

#include "tools/zmd_folderwatch.h"
#include "tools/zmd_pathtext.h"

namespace {

constexpr DWORD bufferbytes = 16384;
constexpr DWORD notify = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE |
                         FILE_NOTIFY_CHANGE_CREATION;

// Each folder's handle, its event and its buffer lie in watch.buffer, one
// record after the other.
struct pending {
    HANDLE folder;
    OVERLAPPED overlapped;
    alignas(DWORD) uint8_t bytes[bufferbytes];
};

pending& pendingof(zmd_folderwatch& watch, size_t i) { return reinterpret_cast<pending*>(watch.buffer.data())[i]; }

bool startread(pending& p) {
    ResetEvent(p.overlapped.hEvent);
    return ReadDirectoryChangesW(p.folder, p.bytes, bufferbytes, FALSE, notify, nullptr, &p.overlapped, nullptr);
}

std::string utf8(const wchar_t* text, size_t units) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

bool zmd_watchopen(zmd_folderwatch& watch, std::string&) {
    watch.system = 0;
    watch.buffer.clear();
    return true;
}

bool zmd_watchfolder(zmd_folderwatch& watch, const std::string& folder) {
    if (watch.folders.size() >= MAXIMUM_WAIT_OBJECTS) return false;
    const std::filesystem::path p = zmd_path(folder);
    HANDLE h = CreateFileW(p.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // The records must not move once a read is pending: the vector is
    // grown only here, each read stopped and started again around it.
    for (size_t i = 0; i < watch.folders.size(); ++i) CancelIoEx(pendingof(watch, i).folder, nullptr);
    for (size_t i = 0; i < watch.folders.size(); ++i) {
        DWORD got = 0;
        GetOverlappedResult(pendingof(watch, i).folder, &pendingof(watch, i).overlapped, &got, TRUE);
    }
    watch.buffer.resize((watch.folders.size() + 1) * sizeof(pending));
    pending& added = pendingof(watch, watch.folders.size());
    added.folder = h;
    ZeroMemory(&added.overlapped, sizeof added.overlapped);
    added.overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    watch.folders.push_back({reinterpret_cast<intptr_t>(h), folder});
    for (size_t i = 0; i < watch.folders.size(); ++i) {
        pending& p = pendingof(watch, i);
        p.overlapped.Internal = 0;
        p.overlapped.InternalHigh = 0;
        startread(p);
    }
    return true;
}

void zmd_watchwait(zmd_folderwatch& watch, double timeout, std::vector<zmd_folderchange>& changes) {
    const size_t n = watch.folders.size();
    if (n == 0) {
        Sleep(static_cast<DWORD>(std::ceil(timeout * 1000)));
        return;
    }
    std::vector<HANDLE> events;
    for (size_t i = 0; i < n; ++i) events.push_back(pendingof(watch, i).overlapped.hEvent);
    const DWORD woke = WaitForMultipleObjects(static_cast<DWORD>(n), events.data(), FALSE,
                                              static_cast<DWORD>(std::ceil(timeout * 1000)));
    if (woke >= WAIT_OBJECT_0 + n) return;
    for (size_t i = 0; i < n; ++i) {
        pending& p = pendingof(watch, i);
        DWORD got = 0;
        if (!GetOverlappedResult(p.folder, &p.overlapped, &got, FALSE)) continue;
        for (DWORD at = 0; got > 0 && at < got;) {
            const auto* e = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(p.bytes + at);
            changes.push_back({watch.folders[i].name, utf8(e->FileName, e->FileNameLength / sizeof(wchar_t))});
            if (e->NextEntryOffset == 0) break;
            at += e->NextEntryOffset;
        }
        startread(p);
    }
}

void zmd_watchclose(zmd_folderwatch& watch) {
    for (size_t i = 0; i < watch.folders.size(); ++i) {
        pending& p = pendingof(watch, i);
        CancelIoEx(p.folder, nullptr);
        DWORD got = 0;
        GetOverlappedResult(p.folder, &p.overlapped, &got, TRUE);
        CloseHandle(p.overlapped.hEvent);
        CloseHandle(p.folder);
    }
    watch.folders.clear();
    watch.buffer.clear();
}

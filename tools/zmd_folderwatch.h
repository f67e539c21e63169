// Changes to the files of folders, as the system reports them: inotify on
// Linux (zmd_folderwatch_posix.cpp), ReadDirectoryChangesW on Windows
// (zmd_folderwatch_windows.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct zmd_folderchange {
    std::string folder;  // as it was given to zmd_watchfolder
    std::string name;    // the file's name in it
};

struct zmd_folderwatch {
    intptr_t system = -1;  // the system's handle of the whole watch
    struct folder {
        intptr_t id = -1;  // the system's handle of one folder
        std::string name;
    };
    std::vector<folder> folders;
    std::vector<uint8_t> buffer;  // Windows: the pending read of each folder
};

// False with why in reason when the system offers no watch.
bool zmd_watchopen(zmd_folderwatch& watch, std::string& reason);

// Watches the files in folder (not its subfolders): written, created,
// deleted, renamed into or out of it. False when the folder cannot be
// watched.
bool zmd_watchfolder(zmd_folderwatch& watch, const std::string& folder);

// Waits at most timeout seconds for changes, fewer when an interrupt
// arrives, and appends what changed.
void zmd_watchwait(zmd_folderwatch& watch, double timeout, std::vector<zmd_folderchange>& changes);

void zmd_watchclose(zmd_folderwatch& watch);

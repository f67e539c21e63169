// Files of kinds other than plain files and folders, and files the test
// user may not write or read, for tests of what the programs refuse. Each
// is made at the path given, inside the test's own folder: the device is a
// private node with the numbers of /dev/null, so a fault that replaces it
// replaces that node and not the system's. POSIX only.
#pragma once
#include <filesystem>

namespace qxtest {

enum class specialkind { fifo, device, folder, linktofifo, linktodevice };

// "fifo", "device", "folder", "link to a fifo", "link to a device".
const char* specialname(specialkind kind);

// False when this kind cannot be made here (a device node needs root).
// The links point at a node of the kind named path + ".real".
bool makespecial(specialkind kind, const std::filesystem::path& path);

// A FIFO no one writes: a program that opens it for reading waits forever,
// the stand-in for a model whose conversion never ends.
bool makefifo(const std::filesystem::path& path);

// Without any write right (mode 0444 for a file, 0555 for a folder).
bool makereadonly(const std::filesystem::path& path);

// Without any right at all (mode 0).
bool makeunreadable(const std::filesystem::path& path);

// Whether this user ignores permission bits (root): read-only and
// unreadable files then stop nothing.
bool permissionsignored();

}  // namespace qxtest

// The operating-system calls the foundation needs beyond the C library:
// clocks, the console, checked opening of files, the file-system steps of
// safe whole-file writes and the clean-up of their temporary files on an
// interrupt. qxplatform.cpp holds what every system shares; the system
// calls are in qxplatform_posix.cpp and qxplatform_windows.cpp.
#pragma once
#include <cstdint>
#include <cstdio>

#include "foundation/qxslist.h"
#include "foundation/qxstring.h"

namespace qxplatform {

// A monotonic counter and its fixed frequency in ticks per second.
int64_t counter();
int64_t counterfrequency();

// The processor's time-stamp counter, or a monotonic clock in nanoseconds
// where the processor has none.
uint64_t timestampcounter();

// Writes the bytes to standard output and flushes, so that the text keeps
// its place among other output of the process. After a failed write (a
// closed pipe) nothing more is written there.
void writeconsole(const void* bytes, uint64_t n);
// The same for standard error (last words before an abort).
void writeerror(const char* text);
// Whether standard error is a terminal (where progress may be shown).
bool erroristerminal();

// Longest file name accepted, in 16-bit units.
inline constexpr uint64_t maxnameunits = 1023;

// The file name as the system's zero-terminated native name. Refuses (false)
// an empty name, one over maxnameunits units and one holding a zero unit:
// each would otherwise name a different file than the caller meant.
bool nativename(const qxstring& name, qxslist<char>& out);

// A file name that a model file gives (a texture beside the model), whose
// units are the model's bytes, as the system's zero-terminated native name:
// on POSIX those bytes as they are; on Windows the bytes read in the
// system's ANSI code page, as the modeller's own program named the files it
// wrote. Refuses what nativename refuses.
bool nativemodelname(const qxstring& name, qxslist<char>& out);

// fopen with a native name and a C mode string. A folder is never handed
// out as a file: reading one would fail on every read and never reach its
// end. For reading ("rb") only a regular file is opened, and opening never
// blocks: a FIFO or a device (/dev/zero) is refused like a missing file.
std::FILE* openfile(const char* nativename, const char* mode);

// Opens a regular file of exactly this name for appending, created (0666
// less the umask) when missing and emptied when truncate is set. A symbolic
// link is not followed, and a folder, device, FIFO or socket is not opened:
// null for each, so a planted name can neither redirect nor block the writer.
// The stream is text: on Windows each LF written becomes CR LF.
std::FILE* openappendregular(const char* nativename, bool truncate);

// Size in bytes of a readable regular file (a link followed); -1 for
// anything else. A FIFO or device is never opened, so asking cannot block.
int64_t regularfilesize(const char* nativename);

// ---- whole-file replacement ----
//
// A file is staged first: its bytes go to a new temporary file in the
// target's folder, written whole and synced, with the target's mode (and
// owner and group where the process may set them). Committing renames the
// staged files over their targets in order and syncs their folders, so a
// stop at any moment leaves each target either old or new. The target of a
// symbolic link is replaced, the link kept; a target that exists must be a
// writable regular file (a device, FIFO, socket or folder is refused).
//
// Temporary names hold the process id (".<name>.<pid>-<serial>.qxpart"), so
// a later start can tell a stale one from one being written.

struct stagedfile {
    // Cleared for names the user never typed (the batch's outputs, a default
    // output name): a symbolic link of that name is then refused, not
    // followed, so a planted link cannot redirect the write.
    bool followlink = true;
    qxslist<char> target;     // zero-terminated, a symbolic link resolved when followed
    qxslist<char> temporary;  // zero-terminated; empty once renamed or removed
    int slot = -1;            // its entry among the names an interrupt removes
};

// False, with nothing left behind, when the target is refused or the
// temporary file cannot be written whole.
bool stagefile(const char* nativename, const void* bytes, uint64_t n, stagedfile& out);

// The same in pieces: beginstaged checks the target and creates the
// temporary file (null, nothing left behind, when refused); appendstaged
// writes the next piece; finishstaged syncs and closes the file and keeps it
// staged only when that worked and written says every piece went out.
std::FILE* beginstaged(const char* nativename, stagedfile& out);
bool appendstaged(std::FILE* file, const void* bytes, uint64_t n);
bool finishstaged(std::FILE* file, bool written, stagedfile& out);

// Renames files[0..count) over their targets in order, with interrupts held
// back until the last rename and the folder sync are done. Every target is
// checked again first: when one has become unacceptable, none is renamed.
// Returns the index of the file that could not be put in place (those
// before it were, which only a failing rename leads to), or count when all
// were; the caller discards the rest.
uint64_t commitstaged(stagedfile* files, uint64_t count);

// Removes the temporary file of a staged file that was not committed.
void discardstaged(stagedfile& file);

// One file staged and committed.
bool replacefile(const char* nativename, const void* bytes, uint64_t n);

// SIGINT, SIGTERM and SIGHUP remove every temporary file being written and
// then end the process as the signal would have (a signal the process was
// started to ignore stays ignored); SIGXFSZ is ignored, so that a write past
// the file-size limit fails instead of ending the process, and SIGPIPE, so
// that a closed console (`| head`) ends console output only. Call at start.
void catchinterrupts();

// Removes temporary files of our naming in the current folder whose writing
// process no longer runs. Call at start.
void removestaletemporaries();
// The same in another folder.
void removestaletemporariesin(const char* folder);

// The processors this process may run on, at least 1: its affinity mask
// (Windows: the process's affinity), on Linux bounded by the CPU quota of
// its cgroup (version 2, cpu.max, rounded up).
uint32_t usableprocessors();

// A cgroup's cpu.max ("max 100000", "250000 100000") as whole processors,
// rounded up; 0 for no limit or a text not understood.
uint32_t quotaprocessors(const char* cpumax);

// An environment variable as a whole number 0 to 4096; -1 when it is not
// set or holds anything else.
int32_t environmentcount(const char* name);
// Sets an environment variable for this process and the processes it
// starts from now on; false when it could not.
bool setenvironment(const char* name, const char* value);

// Whether both names lead to one existing file (links followed).
bool samefile(const char* a, const char* b);

// Whether the unit separates folders in a file name: only '/' on POSIX,
// where a backslash is an ordinary character of a name; both on Windows.
inline bool isfolderseparator(uint16_t unit) {
#ifdef _WIN32
    return unit == '/' || unit == '\\';
#else
    return unit == '/';
#endif
}

}  // namespace qxplatform

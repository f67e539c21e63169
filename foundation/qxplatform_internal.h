// What the two platform layers share: the table of temporary names an
// interrupt removes, the hold on interrupts during a commit, the naming of
// temporary files and the commit itself. Each system supplies the
// primitives declared at the end.
#pragma once
#include <atomic>
#include <cstdint>

#include "foundation/qxplatform.h"

namespace qxplatform::internal {

#ifdef _WIN32
inline bool isseparator(char c) { return c == '/' || c == '\\'; }
#else
inline bool isseparator(char c) { return c == '/'; }
#endif

// The last separator of a native name, or null.
const char* lastseparator(const char* name);

// UTF-16 units as UTF-8; a unit below 256 (or from 0xFF80 up) is taken as
// the byte it stands for when unitsarebytes is set.
bool encodename(const qxstring& name, bool unitsarebytes, qxslist<char>& out);

// ---- the names an interrupt removes ----
int remembertemporary(const char* name);
void forgettemporary(int slot);
bool claimedbyinterrupt(int slot);
bool remembered(const char* name);
// Claims and removes every complete entry; safe in a signal handler.
void removetemporaries();

// The commit of a set of files is not interrupted half way: an interrupt
// that arrives meanwhile is held and acted on once the renames are done.
enum commitphase : int { phase_idle, phase_committing, phase_ending };
extern std::atomic<int> commitstate;
extern std::atomic<int> heldsignal;

// ".<name>.<pid>-<serial>.qxpart" beside the target, and back: the writer's
// process id of such a name, 0 for any other name.
void temporaryname(const char* target, uint64_t serial, qxslist<char>& out);
uint64_t writerofname(const char* name);

// ---- supplied by each system ----
uint64_t processid();
// The process is being ended by an interrupt on another thread; this
// thread must not go on changing files meanwhile.
[[noreturn]] void waitforend();
// Acts on an interrupt that was held during a commit.
void raiseheld(int interrupt);
// Async-signal-safe removal of a file.
void removefile(const char* name);
// Missing, or a writable regular file; without followlink a symbolic link
// of that name is refused.
bool targetacceptable(const char* target, bool followlink);
bool renameover(const char* from, const char* to);
// Makes the renames of the folder holding target durable, where it can.
void syncfolderof(const char* target);

}  // namespace qxplatform::internal

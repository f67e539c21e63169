// The part of the platform layer that is the same on every system; the
// system calls themselves are in qxplatform_posix.cpp and
// qxplatform_windows.cpp.
#include "foundation/qxplatform.h"

#include <cstdlib>
#include <cstring>

#include "foundation/qxplatform_internal.h"

namespace qxplatform {

namespace internal {

const char* lastseparator(const char* name) {
    const char* last = nullptr;
    for (const char* p = name; *p; ++p)
        if (isseparator(*p)) last = p;
    return last;
}

namespace {

// Appends one code point as one to four bytes; the longer forms share the final push of the low
// six bits. For example 0xE9 gives C3 A9 and 0x20AC gives E2 82 AC.
void pushutf8(qxslist<char>& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push(static_cast<char>(cp));
        return;
    }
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

bool encodename(const qxstring& name, bool unitsarebytes, qxslist<char>& out) {
    out.clear();
    const uint64_t n = name.length();
    if (n == 0 || n > maxnameunits) return false;
    for (uint64_t i = 0; i < n; ++i) {
        uint32_t u = name[i];
        if (u == 0) return false;
        // Units from 0xFF80 up are what a negative char becomes when widened to 16 bits, so the
        // low byte restores it: 0xFFE9 gives the byte E9.
        if (unitsarebytes && (u < 256 || u >= 0xFF80)) {
            out.push(static_cast<char>(u & 0xFF));
        } else if (ishighsurrogate(u) && i + 1 < n && islowsurrogate(name[i + 1])) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra ++i then skips the low half.
            pushutf8(out, 0x10000 + ((u - 0xD800) << 10) + (name[i + 1] - 0xDC00u));
            ++i;
        } else {
            pushutf8(out, u);
        }
    }
    out.push(0);
    return true;
}

// ---- the names an interrupt removes ----
//
// A fixed table in static storage, read by the interrupt handler: every
// change of an entry goes through its atomic state, and the handler only
// claims entries that are complete, so it never reads a name half written.

namespace {

// An entry goes free, filling, ready, and from ready either back to free (forgettemporary) or to
// claimed (removetemporaries). Nothing leaves claimed, so a claimed slot is not handed out again.
enum pendingstate : int { pending_free, pending_filling, pending_ready, pending_claimed };

constexpr int pendingslots = 16;
constexpr uint64_t pendingnamebytes = 4352;  // a resolved path and our suffix

struct pendingname {
    std::atomic<int> state{pending_free};
    char name[pendingnamebytes];
};

pendingname pendingnames[pendingslots];

// An atomic built on a lock could deadlock if the signal arrived while the interrupted thread held
// that lock.
static_assert(std::atomic<int>::is_always_lock_free, "the interrupt handler needs lock-free atomics");

}  // namespace

std::atomic<int> commitstate{phase_idle};
std::atomic<int> heldsignal{0};

// Returns the slot to pass to forgettemporary later, or -1 when the name with its terminator does
// not fit or all slots are taken.
int remembertemporary(const char* name) {
    const uint64_t n = std::strlen(name) + 1;
    if (n > pendingnamebytes) return -1;
    for (int slot = 0; slot < pendingslots; ++slot) {
        int expected = pending_free;
        // Moving to filling reserves the slot against other threads while the handler still passes
        // over it; the store of ready after the copy publishes the finished name.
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
    // The exchange fails when the interrupt has already claimed the entry. The process is then
    // ending, and this thread stops here instead of carrying on with its files.
    if (!pendingnames[slot].state.compare_exchange_strong(expected, pending_free)) waitforend();
}

bool claimedbyinterrupt(int slot) { return pendingnames[slot].state.load() == pending_claimed; }

bool remembered(const char* name) {
    for (const pendingname& entry : pendingnames)
        if (entry.state.load() == pending_ready && std::strcmp(entry.name, name) == 0) return true;
    return false;
}

void removetemporaries() {
    for (pendingname& entry : pendingnames) {
        // Claiming by exchange means that each name is removed by one caller only, even if two run
        // this at once.
        int expected = pending_ready;
        if (entry.state.compare_exchange_strong(expected, pending_claimed)) removefile(entry.name);
    }
}

namespace {

void holdinterrupts() {
    int expected = phase_idle;
    // Proceeds only from idle; in any other state the thread does not come back from waitforend.
    if (!commitstate.compare_exchange_strong(expected, phase_committing)) waitforend();
}

void releaseinterrupts() {
    // Idle is stored before the held signal is fetched, so one recorded up to that moment is still
    // found. The exchange also clears it, so it is acted on once.
    commitstate.store(phase_idle);
    if (const int interrupt = heldsignal.exchange(0)) raiseheld(interrupt);
}

void appendtext(qxslist<char>& out, const char* text) { out.append(text, std::strlen(text)); }

// Digits come out lowest first and are pushed in reverse. The do loop makes zero print as "0", and
// 24 places are enough for the 20 digits of the largest value.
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

bool isdecimaldigit(char c) { return c >= '0' && c <= '9'; }

// Compares the text before the last separator, not the folders themselves. The null test keeps "x"
// apart from "/x", since both have a prefix of length zero.
bool samefolder(const char* a, const char* b) {
    const char* sa = lastseparator(a);
    const char* sb = lastseparator(b);
    const uint64_t la = sa ? static_cast<uint64_t>(sa - a) : 0;
    const uint64_t lb = sb ? static_cast<uint64_t>(sb - b) : 0;
    return (sa != nullptr) == (sb != nullptr) && la == lb && std::memcmp(a, b, la) == 0;
}

}  // namespace

// Beside the target, so the rename stays within one file system. Long
// names leave out the name to stay within the system's limit for one path
// component.
void temporaryname(const char* target, uint64_t serial, qxslist<char>& out) {
    out.clear();
    const char* separator = lastseparator(target);
    const char* base = separator ? separator + 1 : target;
    if (separator) out.append(target, static_cast<uint64_t>(base - target));
    out.push('.');
    // With process id 42 and serial 7, "out/a.txt" becomes "out/.a.txt.42-7.qxpart"; a base over
    // 200 bytes gives "out/.42-7.qxpart". writerofname reads both forms, so the two must change
    // together.
    if (std::strlen(base) <= longestbaseinname) {
        appendtext(out, base);
        out.push('.');
    }
    appendnumber(out, processid());
    out.push('-');
    appendnumber(out, serial);
    appendtext(out, temporarysuffix);
    out.push(0);
}

// Parses from the end, because the base name may itself hold dots, dashes and digits:
// ".a-1.txt.42-7.qxpart" drops the suffix, then 7, then reads 42. It expects a bare name without a
// folder, as the first character must be a dot.
uint64_t writerofname(const char* name) {
    const uint64_t n = std::strlen(name);
    const uint64_t suffix = sizeof temporarysuffix - 1;
    if (n <= suffix + 1 || name[0] != '.' || std::strcmp(name + n - suffix, temporarysuffix) != 0) return 0;
    uint64_t at = n - suffix;
    const uint64_t serialend = at;
    while (at > 0 && isdecimaldigit(name[at - 1])) --at;
    if (at == serialend || at == 0 || name[at - 1] != '-') return 0;
    const uint64_t pidend = --at;
    while (at > 0 && isdecimaldigit(name[at - 1])) --at;
    // The id needs at least one digit and a dot before it; more than nine digits yields 0, as for
    // a foreign name.
    if (at == pidend || at == 0 || name[at - 1] != '.' || pidend - at > 9) return 0;
    uint64_t pid = 0;
    for (uint64_t i = at; i < pidend; ++i) pid = pid * 10 + static_cast<uint64_t>(name[i] - '0');
    return pid;
}

}  // namespace internal

using namespace internal;

namespace {

// Set once a write to standard output has failed (a pipe whose reader has
// gone): the console is closed, the rest of the work goes on.
std::atomic<bool> consoleclosed{false};

}  // namespace

void writeconsole(const void* bytes, uint64_t n) {
    if (consoleclosed.load(std::memory_order_relaxed)) return;
    const bool written = n == 0 || std::fwrite(bytes, 1, static_cast<size_t>(n), stdout) == n;
    if (!written || std::fflush(stdout) != 0) consoleclosed.store(true, std::memory_order_relaxed);
}

void writeerror(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

uint64_t commitstaged(stagedfile* files, uint64_t count) {
    holdinterrupts();
    uint64_t refused = count;
    for (uint64_t i = 0; i < count && refused == count; ++i)
        if (files[i].temporary.empty() || !targetacceptable(files[i].target.data, files[i].followlink)) refused = i;
    uint64_t placed = 0;
    while (refused == count && placed < count) {
        stagedfile& file = files[placed];
        if (!renameover(file.temporary.data, file.target.data)) break;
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
        removefile(file.temporary.data);  // before forgetting, so an interrupt in between still removes it
        forgettemporary(file.slot);
    }
    file.slot = -1;
    file.temporary.clear();
}

bool appendstaged(std::FILE* file, const void* bytes, uint64_t n) {
    return n == 0 || std::fwrite(bytes, 1, static_cast<size_t>(n), file) == n;
}

bool stagefile(const char* nativename, const void* bytes, uint64_t n, stagedfile& out) {
    std::FILE* file = beginstaged(nativename, out);
    if (!file) return false;
    // finishstaged runs even when the write fell short, since it is what closes the stream; the
    // false result tells it not to keep the file.
    return finishstaged(file, appendstaged(file, bytes, n), out);
}

bool replacefile(const char* nativename, const void* bytes, uint64_t n) {
    stagedfile file;
    if (!stagefile(nativename, bytes, n, file)) return false;
    const bool placed = commitstaged(&file, 1) == 1;
    // Runs after success as well, where the temporary name is already empty and nothing is
    // removed.
    discardstaged(file);
    return placed;
}

uint32_t quotaprocessors(const char* cpumax) {
    char* stop = nullptr;
    const long long quota = std::strtoll(cpumax, &stop, 10);
    if (stop == cpumax || quota <= 0 || *stop != ' ') return 0;
    const char* periodtext = stop + 1;
    const long long period = std::strtoll(periodtext, &stop, 10);
    if (stop == periodtext || period <= 0 || (*stop != '\0' && *stop != '\n')) return 0;
    const long long whole = (quota + period - 1) / period;
    return whole > 65536 ? 65536u : static_cast<uint32_t>(whole);
}

int32_t environmentcount(const char* name) {
    const char* text = std::getenv(name);
    if (!text || *text < '0' || *text > '9') return -1;
    char* stop = nullptr;
    const long value = std::strtol(text, &stop, 10);
    if (*stop != '\0' || value > 4096) return -1;
    return static_cast<int32_t>(value);
}

}  // namespace qxplatform

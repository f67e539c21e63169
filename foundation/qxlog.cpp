#include "foundation/qxlog.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "foundation/qxfile.h"
#include "foundation/qxfloattext.h"
#include "foundation/qxplatform.h"
#include "foundation/qxsystimer.h"

namespace {

constexpr uint32_t slotcount = 32;
constexpr uint64_t slotreserve = 256;
constexpr uint64_t historyreserve = 65536;
constexpr uint64_t maxoutputbytes = 1023;
constexpr uint64_t prefixwidth = 38;
constexpr uint32_t maxarguments = 10;

struct logslot {
    std::atomic<uint8_t> busy{0};
    qxstring text;
    logslot() { text.reserve(slotreserve); }
};

struct logstate {
    qxstring filename{"qx.log"};
    std::atomic<bool> consoleecho{false};
    std::atomic<bool> sourceprefix{true};
    // Every unit logged, prefixes included; its last unit tells whether the
    // current output line is open.
    qxstring history;
    logslot slots[slotcount];
    std::mutex lock;
    // Set by init: from then on a file that cannot be opened is reported,
    // once.
    bool opened = false;
    bool reportedunopenable = false;
    // The file's bytes of the line still open: a line goes to the file in
    // one append once it is whole, so that two programs logging to one
    // file interleave lines, never bytes.
    char pending[maxoutputbytes];
    uint64_t pendingcount = 0;

    ~logstate();
};

logstate& state() {
    static logstate s;
    return s;
}

// ---- formatting (runs in the caller's slot, outside the lock) ----

bool isconversionletter(char c) { return c == 'd' || c == 'f' || c == 's' || c == 'u' || c == 'x'; }

bool isformatflagordigit(char c) {
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '.' || (c >= '0' && c <= '9');
}

bool islengthmodifier(char c) {
    return c == 'h' || c == 'l' || c == 'L' || c == 'q' || c == 'j' || c == 'z' || c == 't';
}

// A conversion of 8 or more bytes before its letter ('%' included) prints
// nothing. The number itself is always passed as 64 bits, so length
// modifiers are dropped and letters ("lld", "llu" or "f") end the format;
// any other character (a '*' would make the C library read a missing
// argument) makes such a conversion unusable and it prints nothing either.
bool buildformat(const char* conversion, uint32_t n, const char* letters, char out[16]) {
    if (n >= 8) return false;
    int k = 0;
    out[k++] = '%';
    const bool integer = letters[0] != 'f';
    for (uint32_t i = 1; i < n; ++i) {
        if (islengthmodifier(conversion[i])) continue;
        if (integer && conversion[i] == '#') continue;  // no alternate form for decimals
        if (!isformatflagordigit(conversion[i])) return false;
        out[k++] = conversion[i];
    }
    while (*letters) out[k++] = *letters++;
    out[k] = 0;
    return true;
}

void appendbytes(qxstring& out, const char* bytes, int n) {
    if (n > 63) n = 63;  // what a 64-byte buffer holds
    for (int i = 0; i < n; ++i) out.appendunit(static_cast<uint8_t>(bytes[i]));
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void appendsigned(qxstring& out, const char* conversion, uint32_t n, int64_t value) {
    char format[16], buffer[64];
    if (!buildformat(conversion, n, "lld", format)) return;
    appendbytes(out, buffer, std::snprintf(buffer, sizeof buffer, format, static_cast<long long>(value)));
}

void appendunsigned(qxstring& out, const char* conversion, uint32_t n, uint64_t value) {
    char format[16], buffer[64];
    if (!buildformat(conversion, n, "llu", format)) return;
    appendbytes(out, buffer, std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned long long>(value)));
}

void appendfixed(qxstring& out, const char* conversion, uint32_t n, double value) {
    char format[16], buffer[64];
    if (!buildformat(conversion, n, "f", format)) return;
    appendbytes(out, buffer,
                static_cast<int>(std::min<uint64_t>(qxprintfloat(buffer, sizeof buffer, format, value), 64)));
}
#pragma GCC diagnostic pop

void appendvector(qxstring& out, const char* conversion, uint32_t n, const double* v, int components) {
    out.appendunit('(');
    for (int i = 0; i < components; ++i) {
        if (i) out.appendunit(' ');
        appendfixed(out, conversion, n, v[i]);
    }
    out.appendunit(')');
}

template <typename T>
const T* pointerin(const qxlogslot& slot) {
    return reinterpret_cast<const T*>(static_cast<uintptr_t>(slot.value));
}

// Prints by the slot's tag, not by the conversion letter. Pointer tags with
// a null pointer print nothing.
void appendargument(qxstring& out, const char* conversion, uint32_t n, const qxlogslot& slot) {
    switch (slot.tag) {
        case qxlogarg_int64:
            appendsigned(out, conversion, n, static_cast<int64_t>(slot.value));
            break;
        case qxlogarg_uint64:
            appendunsigned(out, conversion, n, slot.value);
            break;
        case qxlogarg_uint8:
            appendsigned(out, conversion, n, static_cast<uint8_t>(slot.value));
            break;
        case qxlogarg_float32:
            if (auto* f = pointerin<float>(slot)) appendfixed(out, conversion, n, *f);
            break;
        case qxlogarg_float64:
            if (auto* d = pointerin<double>(slot)) appendfixed(out, conversion, n, *d);
            break;
        case qxlogarg_vector2_float64:
        case qxlogarg_vector3_float64:
        case qxlogarg_vector4_float64:
            if (auto* v = pointerin<double>(slot))
                appendvector(out, conversion, n, v, static_cast<int>(slot.tag - qxlogarg_vector2_float64) + 2);
            break;
        case qxlogarg_text:
            if (auto* t = pointerin<qxtextref>(slot); t && t->text) out.appendtext(t->text, t->length);
            break;
        case qxlogarg_string:
            if (auto* s = pointerin<qxstring>(slot)) out.append(*s);
            break;
        case qxlogarg_cstring:
            if (auto* c = pointerin<char>(slot)) out.appendascii(c);
            break;
        default:
            break;
    }
}

void formatmessage(qxstring& out, bool error, const qxhashedtext& format, const qxlogargs& args) {
    out.clear();
    if (error) out.appendascii("ERROR:  ");
    const char* f = format.text;
    const uint32_t length = f ? format.length : 0;
    uint32_t argument = 0;
    for (uint32_t i = 0; i < length;) {
        if (f[i] != '%') {
            out.appendunit(static_cast<uint8_t>(f[i++]));
            continue;
        }
        if (i + 1 < length && f[i + 1] == '%') {
            out.appendunit('%');
            i += 2;
            continue;
        }
        const uint32_t a = argument++;
        uint32_t letter = i + 1;
        while (letter < length && !isconversionletter(f[letter])) ++letter;
        if (letter >= length) break;  // an unfinished conversion drops the rest
        if (a < maxarguments) appendargument(out, f + i, letter - i, args.slot[a]);
        i = letter + 1;
    }
}

// ---- output (under the lock) ----

void appendprefix(qxstring& history, const qxhashedtext& source, bool withsource) {
    const uint64_t start = history.length();
    history.append(qxstring::fromfixed(qxsystimer::seconds(), 12, 2, false));
    if (withsource) {
        history.appendunit('-');
        if (source.text) history.appendtext(source.text, source.length);
    }
    history.appendunit(':');
    while (history.length() - start < prefixwidth) history.appendunit(' ');
}

// An emptied history keeps its last unit, so a line left open by the last
// message stays open and the next message does not start a new one.
void trimhistory(qxstring& history) {
    if (history.length() <= historyreserve) return;
    const uint16_t last = history.last();
    history.clear();
    history.appendunit(last);
}

// Said once on standard error; the messages themselves go on to the
// history and the console as before.
void reportunopenable(logstate& s) {
    if (!s.opened || s.reportedunopenable) return;
    s.reportedunopenable = true;
    std::string line;
    for (uint64_t i = 0; i < s.filename.length(); ++i) {
        const uint16_t u = s.filename[i];
        line.push_back(static_cast<char>(u < 128 ? u : '?'));
    }
    line += s.consoleecho.load(std::memory_order_relaxed)
                ? " could not be opened: the log is shown on the console only\n"
                : " could not be opened: the log is kept in memory only\n";
    qxplatform::writeerror(line.c_str());
}

// Opened as a regular file only: a planted link or FIFO of the log's name
// must neither redirect the log nor block the program.
bool openlog(logstate& s, qxfile& file, bool truncate) {
    if (s.filename.empty()) return false;
    if (file.openappend(s.filename, truncate)) return true;
    reportunopenable(s);
    return false;
}

void appendfile(logstate& s, const char* bytes, uint64_t n) {
    qxfile file;
    if (!openlog(s, file, false)) return;
    file.write(bytes, n);
    file.close();
}

// The whole lines of the pending bytes and these go out in one append
// (a message is at most maxoutputbytes, so together they stay within one
// write of the file's buffer); the rest waits for its line end, or goes
// out as it is once it alone fills the buffer.
void appendlines(logstate& s, const char* bytes, uint64_t n) {
    uint64_t whole = n;
    while (whole > 0 && bytes[whole - 1] != '\n') --whole;
    if (whole > 0) {
        char out[2 * maxoutputbytes];
        std::memcpy(out, s.pending, s.pendingcount);
        std::memcpy(out + s.pendingcount, bytes, whole);
        appendfile(s, out, s.pendingcount + whole);
        s.pendingcount = 0;
    }
    const uint64_t rest = n - whole;
    if (s.pendingcount + rest > maxoutputbytes) {
        appendfile(s, s.pending, s.pendingcount);
        s.pendingcount = 0;
    }
    std::memcpy(s.pending + s.pendingcount, bytes + whole, rest);
    s.pendingcount += rest;
}

// A last line without its line end is written at the exit.
logstate::~logstate() {
    if (pendingcount) appendfile(*this, pending, pendingcount);
}

}  // namespace

namespace qxlog {

void startup() { state(); }

void write(bool error, const qxhashedtext& source, const qxhashedtext& format, const qxlogargs& args) {
    logstate& s = state();
    logslot* slot = nullptr;
    for (logslot& candidate : s.slots) {
        uint8_t expected = 0;
        if (candidate.busy.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
            slot = &candidate;
            break;
        }
    }
    if (!slot) return;  // 32 calls already formatting: dropped
    formatmessage(slot->text, error, format, args);

    std::lock_guard<std::mutex> guard(s.lock);
    trimhistory(s.history);
    const uint64_t l0 = s.history.length();
    const bool withsource = s.sourceprefix.load(std::memory_order_relaxed);
    const qxstring& text = slot->text;
    for (uint64_t i = 0; i < text.length(); ++i) {
        if (s.history.empty() || s.history.last() == '\n') appendprefix(s.history, source, withsource);
        s.history.appendunit(text[i]);
    }
    slot->busy.exchange(0, std::memory_order_release);

    uint64_t n = s.history.length() - l0;
    if (n == 0) return;
    if (n > maxoutputbytes) n = maxoutputbytes;
    char bytes[maxoutputbytes];
    for (uint64_t i = 0; i < n; ++i) {
        const uint16_t u = s.history[l0 + i];
        bytes[i] = static_cast<char>(u < 128 ? u : '?');
    }
    appendlines(s, bytes, n);
    if (s.consoleecho.load(std::memory_order_relaxed)) qxplatform::writeconsole(bytes, n);
}

void init(bool consoleecho) {
    logstate& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.consoleecho.store(consoleecho, std::memory_order_relaxed);
    s.opened = true;
    s.reportedunopenable = false;
    s.pendingcount = 0;  // of a log this start empties
    qxfile file;
    if (openlog(s, file, true)) file.close();
    s.history.reserve(historyreserve);
}

// Meant for start-up; the lock only keeps a late call from racing a writer.
void setfilename(const qxstring& name) {
    logstate& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.pendingcount) appendfile(s, s.pending, s.pendingcount);  // the open line stays with its file
    s.pendingcount = 0;
    s.filename = name;
}

void setsourceprefix(bool on) { state().sourceprefix.store(on, std::memory_order_relaxed); }

qxstring historycopy() {
    logstate& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.history;
}

}  // namespace qxlog

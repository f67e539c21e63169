#include "foundation/qxfile.h"

#include <cstring>
#include <utility>

#include "foundation/qxalloc.h"
#include "foundation/qxplatform.h"

namespace {

// Indexed by qxfilemode, so the order must match that enum; open turns away modes of 6 and above
// before using it.
const char* const modestrings[6] = {"rb", "wb", "wt", "a+t", "r+b", "w+b"};

constexpr int readbuffersize = 64000;
// fgets stores at most one byte less than this limit, so a piece holds up to 63998 bytes.
constexpr int readlimit = 63999;  // fgets keeps one byte for the zero

// The bytes of text up to its first CR, LF or zero, each the unit of its own
// value (0 to 255), so the bytes of a name in the line can be handed on.
void appendlinetext(qxstring& line, const char* text) {
    const uint64_t n = std::strcspn(text, "\r\n");
    if (n == 0) return;
    line.resize(n);
    uint16_t* units = &line[0];
    for (uint64_t i = 0; i < n; ++i) units[i] = static_cast<uint8_t>(text[i]);
}

}  // namespace

bool qxfile::open(const qxstring& name, uint32_t mode) {
    // Closing first also clears failed_, so an object can be reused after a read error; if this
    // open then fails, no file is open.
    close();
    if (mode >= 6) return false;
    qxslist<char> native;
    if (!qxplatform::nativename(name, native)) return false;
    handle_ = qxplatform::openfile(native.data, modestrings[mode]);
    return handle_ != nullptr;
}

bool qxfile::openappend(const qxstring& name, bool truncate) {
    close();
    qxslist<char> native;
    if (!qxplatform::nativename(name, native)) return false;
    handle_ = qxplatform::openappendregular(native.data, truncate);
    return handle_ != nullptr;
}

void qxfile::close() {
    if (handle_) std::fclose(handle_);
    handle_ = nullptr;
    failed_ = false;
    linecut_ = false;
}

// With no file open this is true, so a loop that runs until eof ends at once after a failed open.
bool qxfile::eof() const { return !handle_ || failed_ || std::feof(handle_); }

qxfile::~qxfile() {
    close();
    qxfree(linebuffer_);
}

qxstring qxfile::readline() {
    qxstring line;
    readline(line);
    return line;
}

void qxfile::readline(qxstring& line) {
    line.clear();
    linecut_ = false;
    if (!handle_) return;
    if (!linebuffer_) {
        linebuffer_ = static_cast<char*>(qxalloc(readbuffersize, "qxfile::readline", false));
        if (!linebuffer_) qxoutofmemory(readbuffersize, "qxfile::readline");
    }
    if (std::fgets(linebuffer_, readlimit, handle_)) {
        appendlinetext(line, linebuffer_);
        const size_t n = std::strlen(linebuffer_);
        linecut_ = n == readlimit - 1 && linebuffer_[n - 1] != '\n';
    }
    // A failed read must end the caller's loop just as the end of the file does.
    if (std::ferror(handle_)) failed_ = true;
}

uint64_t qxfile::read(void* bytes, uint64_t n) {
    if (!handle_ || n == 0) return 0;
    const uint64_t got = std::fread(bytes, 1, static_cast<size_t>(n), handle_);
    if (std::ferror(handle_)) failed_ = true;
    return got;
}

int64_t qxfile::position() const {
    if (!handle_) return -1;
    return static_cast<int64_t>(ftello(handle_));
}

uint64_t qxfile::write(const void* bytes, uint64_t n) {
    if (!handle_ || n == 0) return 0;
    return std::fwrite(bytes, 1, static_cast<size_t>(n), handle_);
}

bool qxfile::writeall(const qxstring& name, const qxslist<uint8_t>& bytes) {
    qxslist<char> native;
    if (!qxplatform::nativename(name, native)) return false;
    return qxplatform::replacefile(native.data, bytes.data, bytes.count);
}

namespace {

// The UTF-8 form of writetext; false when the text ends inside a
// surrogate pair.
bool utf8of(const qxstring& text, qxslist<uint8_t>& bytes) {
    bytes.reserve(text.length());
    return text.toutf8(bytes, false) == 0;
}

}  // namespace

int qxfile::writetext(const qxstring& name, const qxstring& text) {
    qxslist<uint8_t> bytes;
    if (!utf8of(text, bytes)) return 0;
    return writeall(name, bytes) ? 1 : 0;
}

namespace {

int64_t sizeofnative(const qxstring& name, bool (*tonative)(const qxstring&, qxslist<char>&)) {
    if (name.empty()) return -1;
    qxslist<char> native;
    if (!tonative(name, native)) return -2;
    const int64_t length = qxplatform::regularfilesize(native.data);
    return length < 0 ? -2 : length;
}

}  // namespace

int64_t qxfile::size(const qxstring& name) { return sizeofnative(name, qxplatform::nativename); }

int64_t qxfile::sizebymodelname(const qxstring& name) { return sizeofnative(name, qxplatform::nativemodelname); }

bool qxfile::samefile(const qxstring& a, const qxstring& b) {
    qxslist<char> na, nb;
    return qxplatform::nativename(a, na) && qxplatform::nativename(b, nb) && qxplatform::samefile(na.data, nb.data);
}

bool qxfile::readall(const qxstring& name, qxslist<uint8_t>& bytes) {
    qxfile file;
    if (!file.open(name, qxfilemode_read)) return false;
    uint8_t chunk[65536];
    for (;;) {
        size_t got = std::fread(chunk, 1, sizeof chunk, file.handle_);
        bytes.append(chunk, got);
        // A short chunk means either the end of the file or an error; ferror below tells them
        // apart. A file of exactly 65536 bytes takes a second read that returns 0. After an error,
        // bytes still holds what was read before it.
        if (got < sizeof chunk) break;
    }
    bool ok = !std::ferror(file.handle_);
    file.close();
    return ok;
}

namespace {

bool sametarget(const qxplatform::stagedfile& a, const qxplatform::stagedfile& b) {
    return std::strcmp(a.target.data, b.target.data) == 0 || qxplatform::samefile(a.target.data, b.target.data);
}

}  // namespace

bool qxstagedfiles::overlaps(const qxplatform::stagedfile& file) const {
    for (const qxplatform::stagedfile& other : files_)
        if (sametarget(other, file)) return true;
    for (const qxplatform::stagedfile* other : open_)
        if (other != &file && sametarget(*other, file)) return true;
    return false;
}

bool qxstagedfiles::stage(const qxstring& name, const qxslist<uint8_t>& bytes, qxlinks links) {
    qxslist<char> native;
    qxplatform::stagedfile file;
    file.followlink = links == qxlinks::follow;
    if (!qxplatform::nativename(name, native) || !qxplatform::stagefile(native.data, bytes.data, bytes.count, file) ||
        overlaps(file)) {
        qxplatform::discardstaged(file);
        failed_ = true;
        return false;
    }
    files_.push(std::move(file));
    return true;
}

bool qxstagedfiles::stagetext(const qxstring& name, const qxstring& text) {
    qxslist<uint8_t> bytes;
    if (!utf8of(text, bytes)) {
        failed_ = true;
        return false;
    }
    return stage(name, bytes);
}

// Reached with a handle only when the stream was never passed to qxstagedfiles::close, which
// clears it; the false marks the file as not to be kept.
qxstagedstream::~qxstagedstream() {
    if (handle) qxplatform::finishstaged(handle, false, file);
}

bool qxstagedstream::write(const void* bytes, uint64_t n) {
    written = written && handle && qxplatform::appendstaged(handle, bytes, n);
    return written;
}

bool qxstagedfiles::open(const qxstring& name, qxstagedstream& stream, qxlinks links) {
    qxslist<char> native;
    stream.file.followlink = links == qxlinks::follow;
    stream.handle = qxplatform::nativename(name, native) ? qxplatform::beginstaged(native.data, stream.file) : nullptr;
    if (stream.handle && overlaps(stream.file)) {
        qxplatform::finishstaged(stream.handle, false, stream.file);
        stream.handle = nullptr;
    }
    stream.written = stream.handle != nullptr;
    if (!stream.handle) {
        failed_ = true;
        return false;
    }
    open_.push(&stream.file);
    return true;
}

bool qxstagedfiles::close(qxstagedstream& stream) {
    for (uint64_t i = 0; i < open_.count; ++i)
        if (open_[i] == &stream.file) {
            open_[i] = open_[open_.count - 1];
            open_.resize(open_.count - 1);
            break;
        }
    const bool staged = stream.handle && qxplatform::finishstaged(stream.handle, stream.written, stream.file);
    stream.handle = nullptr;
    if (!staged) {
        qxplatform::discardstaged(stream.file);
        failed_ = true;
        return false;
    }
    files_.push(std::move(stream.file));
    return true;
}

bool qxstagedfiles::commit(uint64_t* failed) {
    const bool refused = failed_;
    const uint64_t count = files_.count;
    const uint64_t first = refused ? 0 : qxplatform::commitstaged(files_.data, count);
    discard();
    const bool whole = !refused && first == count;
    if (!whole && failed) *failed = first;
    return whole;
}

void qxstagedfiles::discard() {
    for (qxplatform::stagedfile& file : files_) qxplatform::discardstaged(file);
    files_.clear();
    open_.clear();
    failed_ = false;
}

namespace {

bool eitherseparator(uint16_t u) { return u == '\\' || u == '/'; }

// Index of the last separator at index 1 or later, or 0 when there is none:
// a separator in front is part of the name ("/car" names the file "/car").
uint64_t lastseparator(const qxstring& path, bool (*isseparator)(uint16_t)) {
    for (uint64_t i = path.length(); i > 1; --i)
        if (isseparator(path[i - 1])) return i - 1;
    return 0;
}

qxstring titleafter(const qxstring& path, uint64_t k) {
    qxstring name = k ? path.mid(k + 1, path.length()) : path;
    int64_t dot = name.findlast('.');
    if (dot >= 1) name.resize(static_cast<uint64_t>(dot));
    return name;
}

}  // namespace

namespace qxpath {

qxstring directory(const qxstring& path) {
    uint64_t k = lastseparator(path, eitherseparator);
    return k ? path.left(k + 1) : qxstring();
}

qxstring title(const qxstring& path) { return titleafter(path, lastseparator(path, eitherseparator)); }

qxstring filedirectory(const qxstring& path) {
    uint64_t k = lastseparator(path, qxplatform::isfolderseparator);
    return k ? path.left(k + 1) : qxstring();
}

qxstring filetitle(const qxstring& path) {
    return titleafter(path, lastseparator(path, qxplatform::isfolderseparator));
}

}  // namespace qxpath

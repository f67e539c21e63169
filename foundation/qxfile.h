// The file layer: every file access of the system goes through here.
// Platform calls stay in qxfile.cpp.
#pragma once
#include <cstdint>
#include <cstdio>

#include "foundation/qxplatform.h"
#include "foundation/qxslist.h"
#include "foundation/qxstring.h"

enum qxfilemode : uint32_t {
    qxfilemode_read = 0,        // "rb"
    qxfilemode_write = 1,       // "wb"
    qxfilemode_writetext = 2,   // "wt"
    qxfilemode_appendtext = 3,  // "a+t"
    qxfilemode_update = 4,      // "r+b"
    qxfilemode_readwrite = 5,   // "w+b"
};

// Whether staging writes through a symbolic link of the target's name to
// the file it names (what the user asked for by typing the link's name) or
// refuses the link (a name the program made up, where a link may be planted).
enum class qxlinks { follow, refuse };

class qxfile {
public:
    qxfile() = default;
    qxfile(const qxfile&) = delete;
    qxfile& operator=(const qxfile&) = delete;
    ~qxfile();

    bool open(const qxstring& name, uint32_t mode);
    // Opens a regular file of exactly this name for appending (created when
    // missing, emptied when truncate is set), never through a symbolic link
    // and never a folder, device, FIFO or socket: what the log writes to.
    // Text: its lines end in the system's line end (CR LF on Windows).
    bool openappend(const qxstring& name, bool truncate);
    void close();
    bool eof() const;  // also true once a read has failed
    // The next line without its line end, each byte one unit of the same
    // value (0 to 255); a zero byte also ends it, and a line of more than
    // 63998 bytes comes in pieces of that many. Empty at
    // the end of the file, on a failed read and when no file is open.
    qxstring readline();
    // The same into line, whose heap block is reused: a loop that reads
    // into one string allocates nothing per line.
    void readline(qxstring& line);
    // Whether the last readline stopped at the length limit rather than at
    // a line end: the next one continues the same line of the file.
    bool linecut() const { return linecut_; }
    // Up to n bytes as they are; fewer only at the end of the file or on a
    // failed read, after which eof() is true.
    uint64_t read(void* bytes, uint64_t n);
    // Bytes from the start of the file to the next one read; -1 when unknown.
    int64_t position() const;
    uint64_t write(const void* bytes, uint64_t n);
    bool isopen() const { return handle_ != nullptr; }

    // Whole-file replacement through a temporary file (see qxstagedfiles):
    // the target is either replaced whole or left as it was.
    static bool writeall(const qxstring& name, const qxslist<uint8_t>& bytes);
    static int writetext(const qxstring& name, const qxstring& text);
    // Size of a regular file (a link followed); -1 for an empty name, -2
    // for a missing or unreadable file and for a folder, device or FIFO.
    static int64_t size(const qxstring& name);
    // The same for a name that a model file gives, its units the model's
    // bytes (see qxplatform::nativemodelname).
    static int64_t sizebymodelname(const qxstring& name);
    // Whether both names lead to one existing file (links followed).
    static bool samefile(const qxstring& a, const qxstring& b);
    // The whole file into bytes; false when it cannot be opened or read.
    static bool readall(const qxstring& name, qxslist<uint8_t>& bytes);

private:
    std::FILE* handle_ = nullptr;
    bool failed_ = false;
    bool linecut_ = false;
    char* linebuffer_ = nullptr;  // taken at the first readline, kept until destruction
};

// A file of qxstagedfiles written in pieces (see qxstagedfiles::open).
// write may be called from another thread than the one that opened it, as
// long as only one thread uses the record at a time.
struct qxstagedstream {
    qxplatform::stagedfile file;
    std::FILE* handle = nullptr;
    bool written = true;  // every piece so far went out whole

    qxstagedstream() = default;
    qxstagedstream(const qxstagedstream&) = delete;
    qxstagedstream& operator=(const qxstagedstream&) = delete;
    ~qxstagedstream();

    bool write(const void* bytes, uint64_t n);
};

// Several whole files replaced together. Each is staged (written whole and
// synced to a temporary file beside its target); commit then renames them
// over their targets in staging order, one right after the other, and syncs
// the folder. When a staging failed, commit touches no target; whatever was
// not committed is removed by discard or on destruction. A file whose
// target is one already staged in the set (two links to one file) is
// refused: the later rename would silently undo the earlier one.
class qxstagedfiles {
public:
    qxstagedfiles() = default;
    qxstagedfiles(const qxstagedfiles&) = delete;
    qxstagedfiles& operator=(const qxstagedfiles&) = delete;
    ~qxstagedfiles() { discard(); }

    bool stage(const qxstring& name, const qxslist<uint8_t>& bytes, qxlinks links = qxlinks::follow);
    // The string as UTF-8, as qxfile::writetext writes it.
    bool stagetext(const qxstring& name, const qxstring& text);
    // A file staged in pieces: open checks the target and creates the
    // temporary file (false, and the staging has failed, when it cannot);
    // the stream's write adds the pieces; close syncs it and stages it in
    // the order closed (false, and the staging has failed, when any piece or
    // the sync failed).
    bool open(const qxstring& name, qxstagedstream& stream, qxlinks links = qxlinks::follow);
    bool close(qxstagedstream& stream);
    // True when every staged file was put in place. Otherwise failed (when
    // given) is the index, in staging order, of the file that was not: 0
    // after a failed staging, and files before it were put in place only
    // when a rename itself failed.
    bool commit(uint64_t* failed = nullptr);
    void discard();
    uint64_t count() const { return files_.size(); }

private:
    bool overlaps(const qxplatform::stagedfile& file) const;

    qxslist<qxplatform::stagedfile> files_;
    qxslist<const qxplatform::stagedfile*> open_;  // streams opened and not yet closed
    bool failed_ = false;
};

// Names inside a model file came from a Windows program, so both a slash
// and a backslash separate their folders on every system; a name of this
// system's own (a command-line argument) goes by filedirectory and filetitle.
namespace qxpath {
qxstring directory(const qxstring& path);
qxstring title(const qxstring& path);
// The same, the folders separated as this system separates them (on POSIX
// a backslash is part of a name).
qxstring filedirectory(const qxstring& path);
qxstring filetitle(const qxstring& path);
}  // namespace qxpath

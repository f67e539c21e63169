#include "tools/zmd_samefile.h"

#include <cstring>
#include <memory>
#include <system_error>

#include "tools/zmd_pathtext.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t piece = uint64_t(1) << 20;

bool isregular(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() == fs::file_type::regular;
}

// The file layer opens only a regular file, and without blocking, so a name
// swapped for a FIFO or a device between the check and the open is refused
// rather than waited on or read without end.
bool openregular(const fs::path& p, qxfile& file) { return isregular(p) && file.open(zmd_qxname(p), qxfilemode_read); }

}  // namespace

bool zmd_samefile(const fs::path& a, const fs::path& b) {
    const int64_t size = qxfile::size(zmd_qxname(a));
    if (size < 0 || size != qxfile::size(zmd_qxname(b))) return false;
    qxfile fa, fb;
    if (!openregular(a, fa) || !openregular(b, fb)) return false;
    const std::unique_ptr<char[]> bufa(new char[piece]), bufb(new char[piece]);
    uint64_t compared = 0;
    for (;;) {
        const uint64_t na = fa.read(bufa.get(), piece), nb = fb.read(bufb.get(), piece);
        if (na != nb || std::memcmp(bufa.get(), bufb.get(), size_t(na)) != 0) return false;
        compared += na;
        if (na < piece) break;
    }
    // Both ended together where their size said.
    return compared == uint64_t(size);
}

bool zmd_stagecopy(qxstagedfiles& staged, const fs::path& from, const fs::path& target, qxlinks links) {
    qxfile in;
    if (!openregular(from, in)) return false;
    const int64_t size = qxfile::size(zmd_qxname(from));
    qxstagedstream stream;
    if (!staged.open(zmd_qxname(target), stream, links)) return false;
    const std::unique_ptr<char[]> buffer(new char[piece]);
    bool ok = true;
    uint64_t copied = 0;
    for (;;) {
        const uint64_t n = in.read(buffer.get(), piece);
        if (n > 0 && !stream.write(buffer.get(), n)) ok = false;
        copied += n;
        if (n < piece) break;
    }
    if (size < 0 || copied != uint64_t(size)) ok = false;
    // A stream that failed is closed too, which marks the staging failed.
    const bool closed = staged.close(stream);
    return ok && closed;
}

#include "tools/zmd_samefile.h"

#include <fstream>
#include <memory>
#include <system_error>

#include "tools/zmd_pathtext.h"

namespace fs = std::filesystem;

namespace {

constexpr std::streamsize piece = std::streamsize(1) << 20;

bool isregular(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() == fs::file_type::regular;
}

// Up to piece bytes; fewer only at the end of the file or on a failure.
std::streamsize readpiece(std::ifstream& in, char* into) {
    in.read(into, piece);
    return in.gcount();
}

}  // namespace

bool zmd_samefile(const fs::path& a, const fs::path& b) {
    if (!isregular(a) || !isregular(b)) return false;
    std::error_code ec, ecb;
    const uintmax_t size = fs::file_size(a, ec);
    if (ec || size != fs::file_size(b, ecb) || ecb) return false;
    std::ifstream ina(a, std::ios::binary), inb(b, std::ios::binary);
    if (!ina || !inb) return false;
    const std::unique_ptr<char[]> bufa(new char[piece]), bufb(new char[piece]);
    uintmax_t compared = 0;
    for (;;) {
        const std::streamsize na = readpiece(ina, bufa.get()), nb = readpiece(inb, bufb.get());
        if (na != nb || std::char_traits<char>::compare(bufa.get(), bufb.get(), size_t(na)) != 0) return false;
        compared += uintmax_t(na);
        if (na < piece) break;
    }
    // Both ended together where their size said, neither on a read error.
    return compared == size && !ina.bad() && !inb.bad();
}

bool zmd_stagecopy(qxstagedfiles& staged, const fs::path& from, const fs::path& target) {
    if (!isregular(from)) return false;
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    qxstagedstream stream;
    if (!staged.open(zmd_qxname(target), stream)) return false;
    const std::unique_ptr<char[]> buffer(new char[piece]);
    bool ok = true;
    for (;;) {
        const std::streamsize n = readpiece(in, buffer.get());
        if (n > 0 && !stream.write(buffer.get(), uint64_t(n))) ok = false;
        if (n < piece) break;
    }
    if (in.bad()) ok = false;
    // A stream that failed is closed too, which marks the staging failed.
    const bool closed = staged.close(stream);
    return ok && closed;
}

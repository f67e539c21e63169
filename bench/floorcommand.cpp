// The floor of a conversion: the least work any converter of a model has to
// do. It reads the MQO file whole, parses every number in it with
// std::from_chars and writes two files of the sizes the converter's outputs
// have; nothing else. The pipeline benchmark times it beside each
// conversion of the same model.
//
//     floorcommand MODEL.mqo TEXTBYTES ZMDBYTES OUTPREFIX
//
// writes OUTPREFIX.zmd.txt and OUTPREFIX.zmd (plain writes, no sync) and
// prints the count of numbers parsed and a checksum of their values, so
// no work can be left out unseen.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool readwhole(const char* path, std::vector<char>& bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
    const bool ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    return ok;
}

bool startsnumber(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }
bool innumber(char c) { return startsnumber(c) || c == 'e' || c == 'E' || c == '+'; }

struct numbers {
    uint64_t count = 0;
    double sum = 0;
};

// Every run of number characters that starts a token: ints as ints, the
// rest as floats, the way the reader's patterns take them.
numbers parseall(const std::vector<char>& bytes) {
    numbers result;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    bool tokenstart = true;
    while (p < end) {
        const char c = *p;
        if (!tokenstart || !startsnumber(c)) {
            tokenstart = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '(';
            ++p;
            continue;
        }
        const char* q = p;
        bool integer = true;
        for (; q < end && innumber(*q); ++q)
            if (*q != '-' && (*q < '0' || *q > '9')) integer = false;
        bool parsed = false;
        if (integer) {
            int32_t value = 0;
            parsed = std::from_chars(p, q, value).ec == std::errc();
            result.sum += value;
        } else {
            float value = 0;
            parsed = std::from_chars(p, q, value).ec == std::errc();
            result.sum += value;
        }
        if (parsed) ++result.count;
        p = q;
        tokenstart = false;
    }
    return result;
}

bool writefile(const std::string& path, const std::vector<char>& bytes, size_t n) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, n, file) == n;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: floorcommand MODEL.mqo TEXTBYTES ZMDBYTES OUTPREFIX\n");
        return 2;
    }
    const size_t textbytes = std::strtoull(argv[2], nullptr, 10);
    const size_t zmdbytes = std::strtoull(argv[3], nullptr, 10);
    std::vector<char> model;
    if (!readwhole(argv[1], model)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const numbers parsed = parseall(model);
    // One buffer for both files, filled once: the bytes' content is not the
    // floor's business, their amount is.
    std::vector<char> out(textbytes > zmdbytes ? textbytes : zmdbytes, 'x');
    const std::string prefix = argv[4];
    if (!writefile(prefix + ".zmd.txt", out, textbytes) || !writefile(prefix + ".zmd", out, zmdbytes)) {
        std::fprintf(stderr, "cannot write %s.*\n", argv[4]);
        return 1;
    }
    std::printf("%llu numbers, sum %.17g\n", static_cast<unsigned long long>(parsed.count), parsed.sum);
    return 0;
}

#include "tools/zmd_args.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Large enough for any poster, small enough that a typo cannot ask for
// gigabytes of pixels (each pixel costs 7 bytes with its depth).
constexpr long maxside = 16384;
constexpr long long maxpixels = 64ll << 20;

bool parsecommand(const char* word, zmd_command& command) {
    static const struct {
        const char* name;
        zmd_command command;
    } commands[] = {{"info", zmd_command::info},
                    {"verify", zmd_command::verify},
                    {"dump", zmd_command::dump},
                    {"preview", zmd_command::preview},
                    {"convert", zmd_command::convert}};
    for (const auto& c : commands) {
        if (std::strcmp(word, c.name) == 0) {
            command = c.command;
            return true;
        }
    }
    // The commands that write glTF documents and pages.
    if (std::strcmp(word, "export") == 0) {
        command = zmd_command::exportgltf;
    } else if (std::strcmp(word, "view") == 0) {
        command = zmd_command::view;
    } else {
        return false;
    }
    return true;
}

// A whole number 1 to 4096.
bool parsejobs(const char* text, unsigned& jobs) {
    if (*text < '0' || *text > '9') return false;
    char* stop = nullptr;
    const long value = std::strtol(text, &stop, 10);
    if (*stop != '\0' || value < 1 || value > 4096) return false;
    jobs = static_cast<unsigned>(value);
    return true;
}

// A finite number, more than 0 when positive is set.
bool parsenumber(const char* text, bool positive, double& number) {
    char* stop = nullptr;
    const double value = std::strtod(text, &stop);
    if (stop == text || *stop != '\0' || !std::isfinite(value) || (positive && value <= 0)) return false;
    number = value;
    return true;
}

bool parseside(const char* text, const char* end, int32_t& side) {
    if (text == end || *text < '0' || *text > '9') return false;
    char* stop = nullptr;
    const long value = std::strtol(text, &stop, 10);
    if (stop != end || value < 1 || value > maxside) return false;
    side = static_cast<int32_t>(value);
    return true;
}

// "WxH", both sides 1 to maxside, at most maxpixels in all.
bool parsesize(const char* text, int32_t& width, int32_t& height) {
    const char* x = std::strchr(text, 'x');
    if (!x) return false;
    return parseside(text, x, width) && parseside(x + 1, x + std::strlen(x), height) &&
           static_cast<long long>(width) * height <= maxpixels;
}

bool takesoutput(zmd_command c) {
    return c == zmd_command::dump || c == zmd_command::preview || c == zmd_command::convert ||
           c == zmd_command::exportgltf || c == zmd_command::view;
}
bool readsscenes(zmd_command c) { return c != zmd_command::convert; }

// The multiple a suffix stands for; 0 for no suffix we know.
uint64_t suffixmultiple(const char* suffix) {
    if (*suffix == '\0') return 1;
    if (suffix[1] != '\0') return 0;
    switch (*suffix) {
        case 'k':
        case 'K':
            return uint64_t(1) << 10;
        case 'm':
        case 'M':
            return uint64_t(1) << 20;
        case 'g':
        case 'G':
            return uint64_t(1) << 30;
    }
    return 0;
}

struct parser {
    int argc;
    const char* const* argv;
    int next = 1;
    zmd_args& args;
    std::string& error;

    bool fail(const std::string& message) {
        error = message;
        return false;
    }

    bool value(const char* option, const char*& out) {
        if (next >= argc) return fail(std::string("option ") + option + " needs a value");
        out = argv[next++];
        return true;
    }

    bool option(const char* arg) {
        const zmd_command c = args.command;
        if (std::strcmp(arg, "--key-file") == 0) {
            if (args.keyfile) return fail("--key-file given twice");
            return value(arg, args.keyfile);
        }
        if (std::strcmp(arg, "-o") == 0 && takesoutput(c)) {
            if (args.output) return fail("-o given twice");
            return value(arg, args.output);
        }
        if (std::strcmp(arg, "--max-memory") == 0 && readsscenes(c)) {
            if (args.maxmemory) return fail("--max-memory given twice");
            const char* text = nullptr;
            if (!value(arg, text)) return false;
            if (!zmd_parsememory(text, args.maxmemory)) {
                return fail(std::string("--max-memory wants a number of bytes, with K, M or G if wanted; not ") + text);
            }
            return true;
        }
        if (c == zmd_command::convert) return convertoption(arg);
        if (c == zmd_command::exportgltf && std::strcmp(arg, "--gltf") == 0) {
            args.gltf = true;
            return true;
        }
        if (c != zmd_command::preview) return fail(std::string("unknown option ") + arg);
        if (std::strcmp(arg, "--flat") == 0) {
            args.preview.flat = true;
            return true;
        }
        const char* text = nullptr;
        if (std::strcmp(arg, "--size") == 0) {
            if (!value(arg, text)) return false;
            if (!parsesize(text, args.preview.width, args.preview.height)) {
                return fail(std::string("--size wants WxH, sides 1 to 16384, at most 64 megapixels; not ") + text);
            }
            return true;
        }
        if (std::strcmp(arg, "--view") == 0) {
            if (!value(arg, text)) return false;
            if (!preview_parseview(text, args.preview.view)) {
                return fail(std::string("--view wants front, back, left, right, top or iso, not ") + text);
            }
            return true;
        }
        return fail(std::string("unknown option ") + arg);
    }

    bool flag(const char* arg, const char* name, bool& set) {
        if (std::strcmp(arg, name) != 0) return false;
        set = true;
        return true;
    }

    bool convertoption(const char* arg) {
        zmd_convertsettings& s = args.convert;
        if (flag(arg, "--strict", s.strict) || flag(arg, "--depfile", s.depfile) || flag(arg, "--quiet", s.quiet))
            return true;
        const char* text = nullptr;
        if (std::strcmp(arg, "-j") == 0) {
            if (!value(arg, text)) return false;
            if (!parsejobs(text, s.jobs)) return fail(std::string("-j wants a number of jobs, 1 to 4096; not ") + text);
            return true;
        }
        if (std::strcmp(arg, "--scale") == 0) {
            double scale = 0;
            if (!value(arg, s.scale)) return false;
            if (!parsenumber(s.scale, false, scale)) return fail(std::string("--scale wants a number, not ") + s.scale);
            return true;
        }
        if (std::strcmp(arg, "--timeout") == 0) {
            if (!value(arg, text)) return false;
            if (!parsenumber(text, true, s.timeout))
                return fail(std::string("--timeout wants a number of seconds above 0, not ") + text);
            return true;
        }
        if (std::strcmp(arg, "--converter") == 0) return value(arg, s.converter);
        if (std::strcmp(arg, "--json") == 0) return value(arg, s.json);
        return fail(std::string("unknown option ") + arg);
    }

    bool filecount() {
        const size_t n = args.files.size();
        switch (args.command) {
            case zmd_command::info:
            case zmd_command::verify:
            case zmd_command::convert:
                if (n == 0) return fail("no file given");
                return true;
            case zmd_command::dump:
            case zmd_command::preview:
            case zmd_command::exportgltf:
            case zmd_command::view:
                if (n != 1) return fail(n == 0 ? "no file given" : "one file only");
                return true;
            case zmd_command::help:
            case zmd_command::version:
                break;
        }
        return true;
    }

    bool run() {
        // --help and --version win wherever they stand, so a long command
        // line can be checked by appending --help.
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--") == 0) break;
            if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
                args.command = zmd_command::help;
                return true;
            }
            if (std::strcmp(argv[i], "--version") == 0) {
                args.command = zmd_command::version;
                return true;
            }
        }
        if (argc < 2) return fail("no command given");
        if (!parsecommand(argv[next], args.command)) return fail(std::string("unknown command ") + argv[next]);
        ++next;
        bool optionsdone = false;
        while (next < argc) {
            const char* arg = argv[next++];
            if (!optionsdone && std::strcmp(arg, "--") == 0) {
                optionsdone = true;
            } else if (!optionsdone && arg[0] == '-' && arg[1] != '\0') {
                if (!option(arg)) return false;
            } else {
                args.files.push_back(arg);
            }
        }
        return filecount();
    }
};

}  // namespace

bool zmd_parsememory(const char* text, uint64_t& bytes) {
    uint64_t value = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    const uint64_t multiple = suffixmultiple(p);
    if (p == text || multiple == 0 || value == 0 || value > UINT64_MAX / multiple) return false;
    bytes = value * multiple;
    return true;
}

bool zmd_parseargs(int argc, const char* const* argv, zmd_args& args, std::string& error) {
    args = zmd_args{};
    parser p{argc, argv, 1, args, error};
    return p.run();
}

const char* zmd_usage() {
    return "usage: gurdo_zmd COMMAND [OPTIONS] FILE.zmd...\n"
           "       gurdo_zmd convert [-o DIR] [-j N] [--scale S] [OPTIONS] PATH...\n"
           "\n"
           "commands:\n"
           "  info FILE.zmd...     mode, sizes, checksums and the scene's contents\n"
           "  verify FILE.zmd...   one line per file; exit 0 only when every file is whole\n"
           "  dump FILE.zmd        the text property form, as the converter's .zmd.txt\n"
           "  preview FILE.zmd     a PNG picture of the scene\n"
           "  export FILE.zmd      the scene as glTF 2.0 (.glb, or .gltf and .bin)\n"
           "  view FILE.zmd        a web page that draws the scene, for any browser\n"
           "  convert PATH...      convert models (.mqo files, or folders of them) with the\n"
           "                       converter, each in a scratch folder, several at once\n"
           "\n"
           "options:\n"
           "  -o OUT               dump: write to OUT instead of standard output\n"
           "                       preview: the picture's name (default FILE.preview.png)\n"
           "                       export: FILE.glb by default; view: FILE.html\n"
           "  --gltf               export: write FILE.gltf and FILE.bin instead\n"
           "  --max-memory BYTES   the reading commands: what reading a file may take\n"
           "                       (K, M, G allowed; default 32 times the file, at least 256M)\n"
           "  --size WxH           preview: picture size (default 800x600)\n"
           "  --view VIEW          preview: front, back, left, right, top or iso (default iso)\n"
           "  --flat               preview: light faces by their face normals\n"
           "  --key-file PATH      read the key of encrypted files from PATH\n"
           "convert options:\n"
           "  -o DIR               where NAME.zmd, NAME.zmd.txt and NAME.log go (default .)\n"
           "  -j N                 models converted at once (default the processors)\n"
           "  --scale S            the converter's scale (default 1)\n"
           "  --strict             a model whose log has an ERROR line fails\n"
           "  --timeout SECONDS    a model running longer fails (default no limit)\n"
           "  --depfile            write NAME.zmd.d, the model's dependencies in Make syntax\n"
           "  --json FILE          write a report of every model to FILE\n"
           "  --quiet              print failures only\n"
           "  --converter PATH     the converter to run (default the one beside gurdo_zmd)\n"
           "  --help, --version\n"
           "\n"
           "exit codes: 0 ok, 1 damaged or unreadable file (convert: a model failed),\n"
           "            2 usage error\n";
}

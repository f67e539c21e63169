#include "tools/zmd_args.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Large enough for any poster, small enough that a typo cannot ask for
// gigabytes of pixels (each pixel costs 7 bytes with its depth).
constexpr long maxside = 16384;
// At 7 bytes a pixel this caps a picture at 448 MiB. The --size message in parser::option states
// both limits in words, so change them together.
constexpr long long maxpixels = 64ll << 20;

const struct {
    const char* name;
    zmd_command command;
} commands[] = {{"help", zmd_command::help}, {"info", zmd_command::info},       {"verify", zmd_command::verify},
                {"dump", zmd_command::dump}, {"preview", zmd_command::preview}, {"export", zmd_command::exportgltf},
                {"view", zmd_command::view}, {"convert", zmd_command::convert}};

bool parsecommand(const char* word, zmd_command& command) {
    for (const auto& c : commands) {
        if (std::strcmp(word, c.name) == 0) {
            command = c.command;
            return true;
        }
    }
    return false;
}

// A whole number 1 to 4096.
bool parsejobs(const char* text, unsigned& jobs) {
    // strtol would skip leading blanks and accept a sign, so the first character must be a digit.
    // A number too large for long comes back as LONG_MAX and fails the range check.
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
    // stop == text means nothing was read, as for an empty word. strtod also accepts "inf" and
    // "nan" and turns 1e999 into infinity; isfinite refuses all three.
    if (stop == text || *stop != '\0' || !std::isfinite(value) || (positive && value <= 0)) return false;
    number = value;
    return true;
}

// Reads one side of WxH from the characters between text and end, where end is the 'x' or the
// terminating zero. The number must stop exactly at end, so in "800x600" the first call accepts
// 800 because strtol halts at the 'x', while "80ax600" fails.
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
    // The sides are checked first, so the product is at most 16384 * 16384 and cannot overflow.
    // 8192x8192 is exactly 64 << 20 and passes; 16384x8192 is refused. Width may already be
    // written when the result is false.
    return parseside(text, x, width) && parseside(x + 1, x + std::strlen(x), height) &&
           static_cast<long long>(width) * height <= maxpixels;
}

bool takesoutput(zmd_command c) {
    return c == zmd_command::dump || c == zmd_command::preview || c == zmd_command::convert ||
           c == zmd_command::exportgltf || c == zmd_command::view;
}
bool readsscenes(zmd_command c) { return c != zmd_command::convert; }
bool writesjson(zmd_command c) { return c == zmd_command::info || c == zmd_command::verify; }

// The multiple a suffix stands for; 0 for no suffix we know.
uint64_t suffixmultiple(const char* suffix) {
    // This test must come first: suffix[1] may be read only when suffix[0] is not the terminator.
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

    // Returns false so that callers can record the message and leave in one statement.
    bool fail(const std::string& message) {
        error = message;
        return false;
    }

    // Takes the next word whatever it looks like, so "-o --flat" names the output "--flat". The
    // stored pointer refers to argv, not to a copy.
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
            if (!value(arg, args.output)) return false;
            if (c == zmd_command::convert && zmd_isstdstream(args.output))
                return fail("-o of convert is a folder; - is not one (./- names a folder of that name)");
            return true;
        }
        if (std::strcmp(arg, "--json") == 0 && writesjson(c)) {
            args.json = true;
            return true;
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

    // False means only that arg is another option, so no message is set and the caller can chain
    // several of these with ||.
    bool flag(const char* arg, const char* name, bool& set) {
        if (std::strcmp(arg, name) != 0) return false;
        set = true;
        return true;
    }

    bool convertoption(const char* arg) {
        zmd_convertsettings& s = args.convert;
        if (flag(arg, "--strict", s.strict) || flag(arg, "--depfile", s.depfile) || flag(arg, "--quiet", s.quiet) ||
            flag(arg, "-v", s.verbose) || flag(arg, "--verbose", s.verbose) || flag(arg, "-r", s.recursive) ||
            flag(arg, "--recursive", s.recursive) || flag(arg, "--watch", s.watch))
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
        if (std::strcmp(arg, "--default-material") == 0) {
            if (!value(arg, s.defaultmaterial)) return false;
            if (*s.defaultmaterial == '\0' || std::strpbrk(s.defaultmaterial, "'\"\r\n"))
                return fail("--default-material wants a name without quotes or line ends, not empty");
            return true;
        }
        return fail(std::string("unknown option ") + arg);
    }

    // Standard input holds one file; it is read once.
    bool stdstreams() {
        size_t inputs = 0;
        for (const char* f : args.files) inputs += zmd_isstdstream(f);
        if (inputs == 0) return true;
        if (args.command == zmd_command::convert)
            return fail("convert reads model files, not standard input (./- names a file of that name)");
        if (inputs > 1) return fail("- (standard input) given twice");
        if (args.command == zmd_command::preview && !args.output)
            return fail("preview of standard input needs -o OUT.png (- for standard output)");
        if (args.command == zmd_command::exportgltf && !args.output)
            return fail("export of standard input needs -o OUT.glb (- for standard output)");
        if (args.command == zmd_command::view && !args.output)
            return fail("view of standard input needs -o OUT.html (- for standard output)");
        return true;
    }

    bool filecount() {
        const size_t n = args.files.size();
        if (args.command == zmd_command::convert && args.convert.quiet && args.convert.verbose)
            return fail("--quiet and --verbose together");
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

    // "help [COMMAND]".
    bool helpwords() {
        if (next >= argc) return true;
        if (next + 1 < argc) return fail("help takes one command at most");
        if (!parsecommand(argv[next], args.topic)) return fail(std::string("unknown command ") + argv[next]);
        return true;
    }

    bool run() {
        // --help and --version win wherever they stand, so a long command
        // line can be checked by appending --help; after a command they
        // give that command's help.
        zmd_command named = zmd_command::help;
        if (argc >= 2 && parsecommand(argv[1], named)) args.topic = named;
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
        if (args.command == zmd_command::help) return helpwords();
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
        return filecount() && stdstreams();
    }
};

}  // namespace

bool zmd_parsememory(const char* text, uint64_t& bytes) {
    uint64_t value = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        // Tests before multiplying, so value * 10 + digit cannot wrap. At 1844674407370955161 a
        // further 5 gives exactly UINT64_MAX and passes, while a 6 is refused.
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    const uint64_t multiple = suffixmultiple(p);
    // p == text catches input without digits, such as "M". The division keeps the product within
    // 64 bits: "64M" becomes 64 * 1048576 = 67108864, while 17179869184G would be 2 to the 64th
    // and is refused.
    if (p == text || multiple == 0 || value == 0 || value > UINT64_MAX / multiple) return false;
    bytes = value * multiple;
    return true;
}

// Resets args first, so nothing from an earlier parse survives. Several fields then point into
// argv, which must outlive args. error is written only on failure.
bool zmd_parseargs(int argc, const char* const* argv, zmd_args& args, std::string& error) {
    args = zmd_args{};
    parser p{argc, argv, 1, args, error};
    return p.run();
}

const char* zmd_commandname(zmd_command command) {
    for (const auto& c : commands)
        if (c.command == command) return c.name;
    return "help";
}

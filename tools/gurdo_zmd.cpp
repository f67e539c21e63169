// gurdo_zmd COMMAND [OPTIONS] FILE.zmd...
//
// Looks into scene files: whether they are whole (verify), what they hold
// (info), their text form (dump) and a picture of the scene (preview); and
// converts models in batches for asset pipelines (convert).
// Exit codes: 0 ok, 1 a file damaged, unreadable or not written (convert:
// a model failed), 2 usage.
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include "foundation/qxlog.h"
#include "scene/qxxglstartuporder.h"
#include "tools/zmd_args.h"
#include "tools/zmd_commands.h"
#include "tools/zmd_convert.h"
#include "tools/zmd_help.h"
#include "tools/zmd_keyfile.h"
#include "tools/zmd_wildcards.h"

namespace {

// The process-wide objects came into being before main, from the start-up
// table the converter runs as well.
void startup() {
    qxstartuporder();  // keeps the table linked in
    // The reader explains each rejected file in a log line; this program
    // says the same on the console, and leaves no log file behind.
    qxlog::setfilename(qxstring());
}

int run(const zmd_args& args, const qxstring& key) {
    switch (args.command) {
        case zmd_command::info:
            return zmd_info(args, key);
        case zmd_command::verify:
            return zmd_verify(args, key);
        case zmd_command::dump:
            return zmd_dump(args, key);
        case zmd_command::preview:
            return zmd_preview(args, key);
        case zmd_command::convert:
            return zmd_convert(args);
        case zmd_command::exportgltf:
            return zmd_export(args, key);
        case zmd_command::view:
            return zmd_view(args, key);
        case zmd_command::help:
        case zmd_command::version:
            break;
    }
    return zmd_exitusage;
}

// Everything of the program after its arguments; they are UTF-8 on
// Windows and the bytes of the command line elsewhere.
int start(int argc, const char* const* argv) {
    zmd_args args;
    std::string error;
    if (!zmd_parseargs(argc, argv, args, error)) {
        std::fprintf(stderr, "%s\n", zmd_usageerror(args.topic, error).c_str());
        return zmd_exitusage;
    }
    if (args.command == zmd_command::help) {
        std::fputs(zmd_help(args.topic), stdout);
        return zmd_exitok;
    }
    if (args.command == zmd_command::version) {
        std::printf("gurdo_zmd %s\n", QX_VERSION);
        return zmd_exitok;
    }
    qxstring key;
    if (args.keyfile && !zmd_readkeyfile(args.keyfile, key, error)) {
        std::fprintf(stderr, "gurdo_zmd: %s\n", error.c_str());
        return zmd_exitdamaged;
    }
    startup();
    return run(args, key);
}

}  // namespace

#ifdef _WIN32
namespace {

std::string utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

// The progress line of convert redraws itself with terminal escapes,
// which a Windows console takes only when asked to.
void allowescapes() {
    HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode)) SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

}  // namespace

// The arguments as UTF-16, so a file named in any script is found whatever
// the console's code page; the program keeps them as UTF-8, which its
// manifest makes the code page of the C library's narrow calls too. The
// shells of Windows hand wildcards over as typed; they are expanded here
// as the shells of Linux do, case folded as the file system folds them.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> typed;
    for (int i = 1; i < argc; ++i) typed.push_back(utf8(argv[i]));
    std::vector<std::string> text{argc > 0 ? utf8(argv[0]) : std::string("gurdo_zmd")};
    for (std::string& a : zmd_expandwildcards(typed, true)) text.push_back(std::move(a));
    argc = static_cast<int>(text.size());
    std::vector<const char*> pointers;
    for (const std::string& t : text) pointers.push_back(t.c_str());
    pointers.push_back(nullptr);
    allowescapes();
    return start(argc, pointers.data());
}
#else
int main(int argc, char** argv) { return start(argc, argv); }
#endif

// gurdo_zmd COMMAND [OPTIONS] FILE.zmd...
//
// Looks into scene files: whether they are whole (verify), what they hold
// (info), their text form (dump) and a picture of the scene (preview).
// Exit codes: 0 ok, 1 a file damaged, unreadable or not written, 2 usage.
#include <cstdio>
#include <string>

#include "foundation/qxlog.h"
#include "scene/qxxglstartuporder.h"
#include "tools/gurdo_zmd_args.h"
#include "tools/gurdo_zmd_commands.h"
#include "tools/gurdo_zmd_keyfile.h"

namespace {

// The process-wide objects came into being before main, from the start-up
// table the converter runs as well.
void startup() {
    qxstartuporder();  // keeps the table linked in
    // The reader explains each rejected file in a log line; this program
    // says the same on the console, and leaves no log file behind.
    qxlog::setfilename(qxstring());
}

int run(const gurdozmd_args& args, const qxstring& key) {
    switch (args.command) {
    case gurdozmd_command::info: return gurdozmd_info(args, key);
    case gurdozmd_command::verify: return gurdozmd_verify(args, key);
    case gurdozmd_command::dump: return gurdozmd_dump(args, key);
    case gurdozmd_command::preview: return gurdozmd_preview(args, key);
    case gurdozmd_command::help:
    case gurdozmd_command::version: break;
    }
    return gurdozmd_exitusage;
}

}  // namespace

int main(int argc, char** argv) {
    gurdozmd_args args;
    std::string error;
    if (!gurdozmd_parseargs(argc, argv, args, error)) {
        std::fprintf(stderr, "gurdo_zmd: %s\n%s", error.c_str(), gurdozmd_usage());
        return gurdozmd_exitusage;
    }
    if (args.command == gurdozmd_command::help) {
        std::fputs(gurdozmd_usage(), stdout);
        return gurdozmd_exitok;
    }
    if (args.command == gurdozmd_command::version) {
        std::printf("gurdo_zmd %s\n", QX_VERSION);
        return gurdozmd_exitok;
    }
    qxstring key;
    if (args.keyfile && !gurdozmd_readkeyfile(args.keyfile, key, error)) {
        std::fprintf(stderr, "gurdo_zmd: %s\n", error.c_str());
        return gurdozmd_exitdamaged;
    }
    startup();
    return run(args, key);
}

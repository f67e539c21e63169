// The command line of gurdo_zmd. Parsing only: nothing here opens a file.
#pragma once
#include <string>
#include <vector>

#include "tools/qxpreview_render.h"

enum class gurdozmd_command { help, version, info, verify, dump, preview };

struct gurdozmd_args {
    gurdozmd_command command = gurdozmd_command::help;
    std::vector<const char*> files;
    const char* output = nullptr;   // -o; dump and preview
    const char* keyfile = nullptr;  // --key-file; the key itself never comes from the command line
    qxpreview_settings preview;     // --size, --view, --flat
};

// False on a usage error, with the reason in error (one line, no newline).
bool gurdozmd_parseargs(int argc, const char* const* argv, gurdozmd_args& args, std::string& error);

// The --help text.
const char* gurdozmd_usage();

// The command line of gurdo_zmd. Parsing only: nothing here opens a file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/preview_render.h"

enum class zmd_command { help, version, info, verify, dump, preview, convert, exportgltf, view };

// The convert command's settings; its paths are the command line's files.
struct zmd_convertsettings {
    unsigned jobs = 0;                      // -j; 0 for the number of processors
    const char* scale = nullptr;            // --scale, handed to the converter as given; none for its default
    const char* converter = nullptr;        // --converter; none for the one beside gurdo_zmd
    double timeout = 0;                     // --timeout SECONDS; 0 for none
    bool strict = false;                    // an ERROR line in a model's log fails it
    bool depfile = false;                   // NAME.zmd.d beside the outputs
    bool quiet = false;                     // failures only
    bool verbose = false;                   // -v: each model's own log lines as well
    bool recursive = false;                 // -r: folders with their subfolders, mirrored under -o
    bool watch = false;                     // --watch: convert again on every change, until interrupted
    const char* json = nullptr;             // --json FILE
    const char* defaultmaterial = nullptr;  // --default-material NAME
};

struct zmd_args {
    zmd_command command = zmd_command::help;
    // What the help is about: help itself for the general text. On a usage
    // error, the command the line named (help when none), for the hint.
    zmd_command topic = zmd_command::help;
    std::vector<const char*> files;  // "-" is standard input
    const char* output = nullptr;    // -o; dump and preview ("-" standard output); convert's output folder
    bool json = false;               // --json; info and verify
    const char* keyfile = nullptr;   // --key-file; the key itself never comes from the command line
    uint64_t maxmemory = 0;          // --max-memory; info, dump and preview; 0 for the default budget
    preview_settings preview;        // --size, --view, --flat
    zmd_convertsettings convert;
    bool gltf = false;  // export: .gltf and .bin rather than .glb
};

// False on a usage error, with the reason in error (one line, no newline).
bool zmd_parseargs(int argc, const char* const* argv, zmd_args& args, std::string& error);

// "BYTES", or a number with K, M or G (binary multiples, either case); at
// least 1. False for anything else or a value past 64 bits.
bool zmd_parsememory(const char* text, uint64_t& bytes);

// The command's name on the command line; "help" for help.
const char* zmd_commandname(zmd_command command);

// Whether a file argument means a standard stream; "./-" names a file.
inline bool zmd_isstdstream(const char* path) { return path[0] == '-' && path[1] == '\0'; }

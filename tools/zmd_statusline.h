// What is said about a loaded file: the status line of verify and the
// reason a whole file's tree was not filled.
#pragma once
#include <string>

#include "tools/zmd_load.h"

// Whose options a hint names: gurdo_zmd's command line, or the reader
// library's zmd_options, whose callers have no command line.
enum class zmd_hints { commandline, library };

// "whole", or what is wrong with the file, with a hint where one helps.
std::string zmd_statusline(const zmd_loaded& loaded, zmd_hints hints = zmd_hints::commandline);

// Why a whole file's tree was not filled (loaded.overbudget).
std::string zmd_overbudgetline(const zmd_loaded& loaded, zmd_hints hints = zmd_hints::commandline);

// A size as the messages give it: bytes below 1 MiB, else MiB or GiB.
std::string zmd_bytestext(uint64_t bytes);

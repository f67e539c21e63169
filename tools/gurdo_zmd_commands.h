// The four commands of gurdo_zmd. Each returns the program's exit code and
// writes its results to standard output, its complaints to standard error.
#pragma once
#include "foundation/qxstring.h"
#include "tools/gurdo_zmd_args.h"
#include "tools/gurdo_zmd_load.h"

inline constexpr int gurdozmd_exitok = 0;
inline constexpr int gurdozmd_exitdamaged = 1;  // a file damaged, unreadable or not written
inline constexpr int gurdozmd_exitusage = 2;

int gurdozmd_info(const gurdozmd_args& args, const qxstring& key);
int gurdozmd_verify(const gurdozmd_args& args, const qxstring& key);
int gurdozmd_dump(const gurdozmd_args& args, const qxstring& key);
int gurdozmd_preview(const gurdozmd_args& args, const qxstring& key);

// "whole", or what is wrong with the file, with a hint where one helps.
std::string gurdozmd_statusline(const gurdozmd_loaded& loaded);

// 8-bit text for the console: units of 128 and above as '?'.
std::string gurdozmd_narrow(const qxstring& text);

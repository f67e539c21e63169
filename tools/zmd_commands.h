// The commands of gurdo_zmd. Each returns the program's exit code and
// writes its results to standard output, its complaints to standard error.
#pragma once
#include "foundation/qxstring.h"
#include "tools/zmd_args.h"
#include "tools/zmd_load.h"
#include "tools/zmd_statusline.h"

inline constexpr int zmd_exitok = 0;
inline constexpr int zmd_exitdamaged = 1;  // a file damaged, unreadable or not written
inline constexpr int zmd_exitusage = 2;

int zmd_info(const zmd_args& args, const qxstring& key);
int zmd_verify(const zmd_args& args, const qxstring& key);
int zmd_dump(const zmd_args& args, const qxstring& key);
int zmd_preview(const zmd_args& args, const qxstring& key);
int zmd_export(const zmd_args& args, const qxstring& key);
int zmd_view(const zmd_args& args, const qxstring& key);

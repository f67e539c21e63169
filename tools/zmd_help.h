// What gurdo_zmd says about itself: the general help and each command's
// own, and the one-line hint a usage error ends with.
#pragma once
#include <string>

#include "tools/zmd_args.h"

// The help of topic: zmd_command::help for the general text.
const char* zmd_help(zmd_command topic);

// "gurdo_zmd: convert: ERROR (try 'gurdo_zmd help convert')", without a line end.
std::string zmd_usageerror(zmd_command topic, const std::string& error);

// The command line that starts a converter on Windows, where a child gets
// one line of text instead of a list of arguments.
#pragma once
#include <string>
#include <vector>

// The program and its arguments (UTF-8) as one line that the C runtime's
// splitting (and CommandLineToArgvW's) turns back into exactly them.
std::string zmd_childcommandline(const std::string& program, const std::vector<std::string>& arguments);

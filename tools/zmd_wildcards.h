// Wildcards in arguments, expanded as a POSIX shell does, for systems whose
// shells hand them over as typed (Windows).
#pragma once
#include <string>
#include <vector>

// Whether name matches pattern: '*' any run of characters, '?' one, every
// other character itself (ASCII letters in either case when foldcase). A
// name that starts with '.' matches only a pattern that starts with '.'.
bool zmd_wildcardmatch(const std::string& pattern, const std::string& name, bool foldcase);

// Each argument with '*' or '?' in its last part becomes the names of its
// folder that match, in name order; one that names an existing file, or
// that matches nothing, stays as it is. Arguments are UTF-8.
std::vector<std::string> zmd_expandwildcards(const std::vector<std::string>& arguments, bool foldcase);

// Text as the tests compare it: qxstring narrowed to 8 bits, and the log
// with what differs from run to run masked or cut away.
#pragma once
#include <cstdint>
#include <string>

class qxstring;

namespace qxtest {

// Through qxstring::narrow: every unit of 128 or more becomes '?'.
std::string narrowed(const qxstring& s);

// The seconds in the first 12 columns of every line replaced by '#', so
// that runs can be compared.
std::string masklogtimes(const std::string& log);

// The log without its 38-column line prefixes.
std::string logmessages(const std::string& log);

// The log history's length now, and everything logged since a mark.
uint64_t logmark();
std::string loggedsince(uint64_t mark);

}  // namespace qxtest

// Text as the tests compare it: qxstring narrowed to 8 bits, and the log
// with what differs from run to run masked or cut away.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

class qxstring;

namespace qxtest {

// A log file's lines end in the system's text line end.
#ifdef _WIN32
inline constexpr const char* loglineend = "\r\n";
#else
inline constexpr const char* loglineend = "\n";
#endif

// A log file read back with LF line ends, as the history holds it; empty
// when it cannot be read.
std::string readlogfile(const std::filesystem::path& path);

// Through qxstring::narrow: every unit of 128 or more becomes '?'.
std::string narrowed(const qxstring& s);

// The seconds in the first 12 columns of every line masked, so that runs
// can be compared: a seconds field becomes "        #.##" whatever its
// width, any other digit there a '#'.
std::string masklogtimes(const std::string& log);

// The log without its 38-column line prefixes.
std::string logmessages(const std::string& log);

// The log history's length now, and everything logged since a mark.
uint64_t logmark();
std::string loggedsince(uint64_t mark);

}  // namespace qxtest

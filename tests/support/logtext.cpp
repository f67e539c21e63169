#include "tests/support/logtext.h"

#include <string_view>

#include "foundation/qxlog.h"
#include "foundation/qxslist.h"
#include "foundation/qxstring.h"
#include "tests/support/wholefile.h"

namespace qxtest {

namespace {
constexpr size_t timecolumns = 12;
constexpr size_t prefixcolumns = 38;
}  // namespace

std::string narrowed(const qxstring& s) {
    qxslist<char> out;
    s.narrow(out);
    return std::string(out.begin(), out.end());
}

std::string readlogfile(const std::filesystem::path& path) {
    const std::string file = readfile(path);
    const std::string end = loglineend;
    std::string text;
    // Text after the last line end is kept without adding a newline.
    for (size_t at = 0; at < file.size();) {
        const size_t found = file.find(end, at);
        const size_t stop = found == std::string::npos ? file.size() : found;
        text.append(file, at, stop - at);
        if (found == std::string::npos) break;
        text += '\n';
        at = found + end.size();
    }
    return text;
}

namespace {

// "      123.45": blanks, then seconds with two decimals.
bool isseconds(std::string_view field) {
    const size_t first = field.find_first_not_of(' ');
    const size_t point = field.find('.');
    if (first == std::string_view::npos || point == std::string_view::npos || point == first) return false;
    if (field.size() - point != 3) return false;
    for (size_t k = first; k < field.size(); ++k)
        if (k != point && (field[k] < '0' || field[k] > '9')) return false;
    return true;
}

}  // namespace

// A run of ten seconds or more has a digit more in its prefix: the seconds
// field becomes one shape whatever its digits, so a run slowed by a loaded
// machine compares equal.
std::string masklogtimes(const std::string& log) {
    static const std::string masked = std::string(timecolumns - 4, ' ') + "#.##";
    std::string out;
    for (size_t at = 0; at <= log.size();) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(at, end - at);
        if (line.size() >= timecolumns && isseconds(std::string_view(line).substr(0, timecolumns))) {
            line.replace(0, timecolumns, masked);
        } else {
            for (size_t k = 0; k < line.size() && k < timecolumns; ++k)
                if (line[k] >= '0' && line[k] <= '9') line[k] = '#';
        }
        out += line;
        if (end == log.size()) break;
        out += '\n';
        at = end + 1;
    }
    return out;
}

std::string logmessages(const std::string& log) {
    std::string out;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        // A 40-character line leaves its last 2 characters; one of 38 or fewer leaves an empty
        // line, which keeps the line count.
        if (end - at > prefixcolumns) out.append(log, at + prefixcolumns, end - at - prefixcolumns);
        out += '\n';
        at = end + 1;
    }
    return out;
}

uint64_t logmark() { return qxlog::historycopy().length(); }

std::string loggedsince(uint64_t mark) {
    const std::string all = narrowed(qxlog::historycopy());
    // Narrowing gives one character per unit, so a mark taken as a length is also an index here. A
    // mark beyond the end means the history has become shorter, and all of it is returned.
    return mark <= all.size() ? all.substr(mark) : all;
}

}  // namespace qxtest

/*
 * Turns strings and log output into plain text that tests can compare between runs and systems. A
 * test takes a mark, runs its code, and passes the mark to loggedsince; the other functions then
 * mask or cut the line prefixes.
 */
#include "tests/support/logtext.h"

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

std::string masklogtimes(const std::string& log) {
    std::string out = log;
    size_t column = 0;
    for (char& c : out) {
        if (c == '\n') {
            column = 0;
            continue;
        }
        // The column advances for every character, but just digits are replaced, so spaces and
        // points stay.
        if (column++ < timecolumns && c >= '0' && c <= '9') c = '#';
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

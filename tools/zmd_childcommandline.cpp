#include "tools/zmd_childcommandline.h"

namespace {

bool needsquotes(const std::string& argument) {
    return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string::npos;
}

// Backslashes count only before a quote: there each is doubled and the
// quote escaped; the closing quote doubles those at the end. The bytes
// that matter are ASCII, so UTF-8 text goes through byte for byte.
void appendquoted(std::string& line, const std::string& argument) {
    if (!needsquotes(argument)) {
        line += argument;
        return;
    }
    line += '"';
    size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
}

}  // namespace

// The program's own name is split without escapes, up to the next quote:
// it is quoted whole, and a Windows file name holds no quote.
std::string zmd_childcommandline(const std::string& program, const std::vector<std::string>& arguments) {
    std::string line = "\"" + program + "\"";
    for (const std::string& a : arguments) {
        line += ' ';
        appendquoted(line, a);
    }
    return line;
}

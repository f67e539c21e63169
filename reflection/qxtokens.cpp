#include "reflection/qxtokens.h"

namespace {
bool isseparator(uint16_t unit) { return unit == ' ' || unit == '\t' || unit == '\n' || unit == '\r'; }

// Index of the first unit at or after from that equals unit, or the length.
uint64_t findunit(const qxstring& text, uint64_t from, uint16_t unit) {
    while (from < text.length() && text[from] != unit) ++from;
    return from;
}

uint64_t findseparator(const qxstring& text, uint64_t from) {
    while (from < text.length() && !isseparator(text[from])) ++from;
    return from;
}

// Units [from, to) as a new token; built from units and a count so that a
// zero unit inside the text does not cut it.
void pushtoken(qxslist<qxstring>& tokens, const qxstring& text, uint64_t from, uint64_t to) {
    qxstring& token = tokens.add();
    token.append(text.units() + from, to - from);
}
}  // namespace

void qxsplittokens(const qxstring& text, qxslist<qxstring>& tokens) {
    tokens.clear();
    tokens.reserve(128);
    const uint64_t n = text.length();
    uint64_t i = 0;
    while (i < n) {
        const uint16_t unit = text[i];
        if (isseparator(unit)) {
            ++i;
        } else if (unit == '"' || unit == '(') {
            const uint64_t end = findunit(text, i + 1, unit == '"' ? '"' : ')');
            pushtoken(tokens, text, i + 1, end);
            i = end + 1;
        } else {
            const uint64_t end = findseparator(text, i);
            pushtoken(tokens, text, i, end);
            i = end;
        }
    }
}

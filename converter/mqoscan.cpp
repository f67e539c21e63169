#include "converter/mqoscan.h"

#include <cctype>
#include <cstring>

#include "converter/mqoscanpattern.h"
#include "foundation/qxfile.h"

namespace {

// What the scans read for one unit.
char narrowunit(uint16_t unit) { return unit < 128 ? static_cast<char>(unit) : '?'; }

// Blanks as "%s" and a blank in a scan pattern see them (C locale).
bool isblankunit(uint16_t unit) { return unit < 128 && std::isspace(unit); }

bool iskeywordunit(uint16_t unit) {
    return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') || (unit >= '0' && unit <= '9') || unit == '_';
}

uint64_t skipblanks(const qxstring& line, uint64_t i) {
    while (i < line.length() && isblankunit(line[i])) ++i;
    return i;
}

// The keywords whose numbers the material scan reads.
bool isknownkeyword(const qxstring& line, uint64_t begin, uint64_t end) {
    static const char* const known[] = {"shader", "col", "dif", "amb", "emi", "spc", "power", "tex"};
    const uint64_t n = end - begin;
    for (const char* word : known) {
        if (std::strlen(word) != n) continue;
        bool same = true;
        for (uint64_t k = 0; k < n && same; ++k) same = line[begin + k] == static_cast<uint8_t>(word[k]);
        if (same) return true;
    }
    return false;
}

// The ')' that closes the group opened at open, parentheses inside quotes
// not counting; the last unit of the line when the group never closes.
uint64_t matchingparenthesis(const qxstring& line, uint64_t open) {
    uint64_t depth = 0;
    bool quoted = false;
    for (uint64_t j = open; j < line.length(); ++j) {
        const uint16_t u = line[j];
        if (u == '"') {
            quoted = !quoted;
        } else if (!quoted && u == '(') {
            ++depth;
        } else if (!quoted && u == ')') {
            if (--depth == 0) return j;
        }
    }
    return line.length() - 1;
}

// Walks the keywords that stand outside quotes from position from on and
// calls visit(begin, end) for each one directly followed by '('; visit
// returns where the walk goes on.
template <typename Visit>
void walkkeywordgroups(const qxstring& line, uint64_t from, Visit visit) {
    bool quoted = false;
    uint64_t i = from;
    while (i < line.length()) {
        const uint16_t u = line[i];
        if (u == '"') {
            quoted = !quoted;
            ++i;
            continue;
        }
        if (quoted || !iskeywordunit(u)) {
            ++i;
            continue;
        }
        const uint64_t begin = i;
        while (i < line.length() && iskeywordunit(line[i])) ++i;
        if (i < line.length() && line[i] == '(') i = visit(begin, i);
    }
}

// The quoted texture path of the first tex( group after the name.
mqoquotedspan findtexturespan(const qxstring& line, uint64_t from) {
    mqoquotedspan span;
    bool seen = false;
    walkkeywordgroups(line, from, [&](uint64_t begin, uint64_t open) {
        if (seen || open - begin != 3 || line[begin] != 't' || line[begin + 1] != 'e' || line[begin + 2] != 'x')
            return open;
        seen = true;
        span = mqofindquotedspan(line, open + 1);
        return line.length();
    });
    return span;
}

// The line's own units from begin up to end, not the scan copy's: a name
// keeps the bytes the modeller wrote, whatever their encoding.
qxstring unitsof(const qxstring& line, uint64_t begin, uint64_t end) {
    return end > begin ? line.mid(begin, end - 1) : qxstring();
}

// The units between the quotes of a span.
qxstring spantext(const qxstring& line, const mqoquotedspan& span) { return unitsof(line, span.open + 1, span.close); }

// A token of the scan with its quotes stripped the plain way: the last
// character (the closing quote) and then the first (the opening one). The
// units come from the line at the token's place.
qxstring strippedtoken(const qxstring& line, const mqoscantoken& token) {
    if (token.at < 0) return qxstring();
    const uint64_t begin = static_cast<uint64_t>(token.at);
    return unitsof(line, begin + 1, begin + std::strlen(token.text) - 1);
}

// The scan copy of a line whose '(' and ')' are blanks, made in one pass.
void makeblankedcopy(const qxstring& line, mqoscancopy& copy) {
    const uint64_t n = line.length() < mqoscanlimit ? line.length() : mqoscanlimit;
    const uint16_t* units = line.units();
    for (uint64_t i = 0; i < n; ++i) {
        const char c = narrowunit(units[i]);
        copy.text[i] = c == '(' || c == ')' ? ' ' : c;
    }
    copy.text[n] = 0;
}

// Makes a quoted span one token for "%s" by hiding its blanks.
void gluespan(mqoscancopy& copy, const mqoquotedspan& span) {
    if (!span.found) return;
    for (uint64_t k = span.open; k <= span.close; ++k)
        if (std::isspace(static_cast<unsigned char>(copy.text[k]))) copy.text[k] = '\x1f';
}

}  // namespace

void mqomakescancopy(const qxstring& line, mqoscancopy& copy) {
    const uint64_t n = line.length() < mqoscanlimit ? line.length() : mqoscanlimit;
    const uint16_t* units = line.units();
    for (uint64_t i = 0; i < n; ++i) copy.text[i] = narrowunit(units[i]);
    copy.text[n] = 0;
}

void mqoblankparentheses(qxstring& line) {
    for (uint64_t i = 0; i < line.length(); ++i)
        if (line[i] == '(' || line[i] == ')') line[i] = ' ';
}

void mqoblankunknowngroups(qxstring& line, uint64_t from) {
    walkkeywordgroups(line, from, [&](uint64_t begin, uint64_t open) {
        if (isknownkeyword(line, begin, open)) return open;  // look inside it
        const uint64_t close = matchingparenthesis(line, open);
        for (uint64_t k = begin; k <= close; ++k) line[k] = ' ';
        return close + 1;
    });
}

mqoquotedspan mqofindquotedspan(const qxstring& line, uint64_t open) {
    mqoquotedspan span;
    const uint64_t end = line.length() < mqoscanlimit ? line.length() : mqoscanlimit;
    if (open >= end || line[open] != '"') return span;
    for (uint64_t k = open + 1; k < end; ++k) {
        if (line[k] == '"') {
            span.found = true;
            span.open = open;
            span.close = k;
            return span;
        }
    }
    return span;
}

uint64_t mqotokenend(const qxstring& line, uint64_t from) {
    uint64_t i = skipblanks(line, from);
    const mqoquotedspan span = mqofindquotedspan(line, i);
    if (span.found) i = span.close + 1;
    while (i < line.length() && !isblankunit(line[i])) ++i;
    return i;
}

mqomaterialline mqoreadmaterialline(const qxstring& original) {
    qxstring line(original);
    const mqoquotedspan namespan = mqofindquotedspan(line, skipblanks(line, 0));
    // A quoted name ends at its closing quote, so a group glued to it
    // ("name"vcol(1)) is blanked like any other.
    const uint64_t nameend = namespan.found ? namespan.close + 1 : mqotokenend(line, 0);
    mqoblankunknowngroups(line, nameend);
    const mqoquotedspan texturespan = findtexturespan(line, nameend);

    mqomaterialline result;
    // Quoted texts keep their parentheses, so they are taken before those go.
    qxstring quotedname = namespan.found ? spantext(line, namespan) : qxstring();
    qxstring quotedtexture = texturespan.found ? spantext(line, texturespan) : qxstring();

    mqoblankparentheses(line);
    mqoscancopy copy;
    mqomakescancopy(line, copy);
    gluespan(copy, namespan);
    gluespan(copy, texturespan);

    char nametext[mqoscancopysize] = "";
    char texturetext[mqoscancopysize] = "";
    mqoscantoken nametoken{nametext};
    mqoscantoken texturetoken{texturetext};
    int shader = 0;
    float diffuse = 0, ambient = 0, emissive = 0, specular = 0, power = 0;
    if (line.find("shader") >= 0) {
        mqoscanline(copy.text, "%s shader %d col %f%f%f%f dif %f amb %f emi %f spc %f power %f tex %s", &nametoken,
                    &shader, &result.red, &result.green, &result.blue, &result.alpha, &diffuse, &ambient, &emissive,
                    &specular, &power, &texturetoken);
    } else {
        mqoscanline(copy.text, "%s col %f%f%f%f dif %f amb %f emi %f spc %f power %f tex %s", &nametoken, &result.red,
                    &result.green, &result.blue, &result.alpha, &diffuse, &ambient, &emissive, &specular, &power,
                    &texturetoken);
    }

    result.name = namespan.found ? std::move(quotedname) : strippedtoken(line, nametoken);

    // The token less its closing quote must leave something.
    if (line.find(" tex \"") > 0 && std::strlen(texturetext) > 1) {
        const qxstring path = texturespan.found ? std::move(quotedtexture) : strippedtoken(line, texturetoken);
        result.texture = qxpath::title(path);
    }
    return result;
}

qxstring mqoreadobjectname(const qxstring& line) {
    mqoscancopy copy;
    mqomakescancopy(line, copy);
    // The name is the second token; only it may be quoted with blanks.
    uint64_t i = skipblanks(line, 0);
    while (i < line.length() && !isblankunit(line[i])) ++i;
    const uint64_t second = skipblanks(line, i);
    const mqoquotedspan span = mqofindquotedspan(line, second);
    gluespan(copy, span);

    char keyword[mqoscancopysize] = "";
    char nametext[mqoscancopysize] = "";
    mqoscantoken name{nametext};
    mqoscanline(copy.text, "%s%s", keyword, &name);
    return span.found ? spantext(line, span) : strippedtoken(line, name);
}

int32_t mqoreadcount(const qxstring& line) {
    mqoscancopy copy;
    mqomakescancopy(line, copy);
    char keyword[mqoscancopysize] = "";
    int count = 0;
    mqoscanline(copy.text, "%s%d", keyword, &count);
    return count;
}

bool mqocountoutofrange(const qxstring& line) {
    mqoscancopy copy;
    mqomakescancopy(line, copy);
    const char* p = copy.text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    uint64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
        if (magnitude > limit) return true;
    }
    return false;
}

float mqoreadfacet(const qxstring& line) {
    mqoscancopy copy;
    mqomakescancopy(line, copy);
    char keyword[mqoscancopysize] = "";
    float degrees = 0.0f;
    mqoscanline(copy.text, "%s%f", keyword, &degrees);
    // The float nearest to pi / 180, multiplied in 32 bits.
    return degrees * 0.017453292f;
}

void mqoreadvertex(const qxstring& line, float xyz[3]) {
    mqoscancopy copy;
    mqomakescancopy(line, copy);
    xyz[0] = xyz[1] = xyz[2] = 0.0f;
    mqoscanline(copy.text, "%f%f%f", &xyz[0], &xyz[1], &xyz[2]);
}

bool mqoreadbinarysize(const qxstring& line, uint64_t& bytes) {
    uint64_t end = line.length();
    while (end > 0 && isblankunit(line[end - 1])) --end;
    if (end < 3 || line[end - 1] != ']') return false;
    uint64_t begin = end - 1;
    while (begin > 0 && line[begin - 1] >= '0' && line[begin - 1] <= '9') --begin;
    if (begin == end - 1 || begin == 0 || line[begin - 1] != '[') return false;
    bytes = 0;
    for (uint64_t k = begin; k < end - 1; ++k) {
        const uint64_t digit = line[k] - '0';
        bytes = bytes > (UINT64_MAX - digit) / 10 ? UINT64_MAX : bytes * 10 + digit;
    }
    return true;
}

void mqoreadface(const qxstring& line, mqofaceline& face) {
    mqoscancopy copy;
    makeblankedcopy(line, copy);
    face.n = 0;
    for (float& value : face.uv) value = 0.0f;
    mqoscanline(copy.text, "%d", &face.n);
    int32_t* v = face.vertex;
    float* uv = face.uv;
    if (face.n == 4) {
        mqoscanline(copy.text, "%d V %d%d%d%d M %d UV %f%f%f%f%f%f%f%f", &face.n, &v[0], &v[1], &v[2], &v[3],
                    &face.material, &uv[0], &uv[1], &uv[2], &uv[3], &uv[4], &uv[5], &uv[6], &uv[7]);
    } else if (face.n == 3) {
        mqoscanline(copy.text, "%d V %d%d%d M %d UV %f%f%f%f%f%f", &face.n, &v[0], &v[1], &v[2], &face.material, &uv[0],
                    &uv[1], &uv[2], &uv[3], &uv[4], &uv[5]);
    }
}

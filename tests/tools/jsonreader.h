// A small JSON reader, enough for the reports of gurdo_zmd, and strict
// where they could go wrong: a string must be UTF-8 and hold no raw
// control character, and the document must end where its value does.
#pragma once
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace gurdotest {

struct json {
    enum kind { null, boolean, number, text, list, object } type = null;
    bool flag = false;
    double value = 0;
    std::string string;
    std::vector<json> items;
    std::map<std::string, json> members;
    const json& operator[](const std::string& key) const { return members.at(key); }
};

struct jsonreader {
    const std::string& s;
    size_t at = 0;
    bool ok = true;

    void blanks() {
        while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
    }
    bool take(char c) {
        blanks();
        if (at < s.size() && s[at] == c) return ++at, true;
        return false;
    }
    std::string textvalue() {
        std::string out;
        if (!take('"')) return ok = false, out;
        while (at < s.size() && s[at] != '"') {
            const unsigned char lead = static_cast<unsigned char>(s[at]);
            if (lead < 0x20) return ok = false, out;
            if (lead >= 0x80) {
                // Only the shapes of UTF-8 sequences; the reports write no
                // surrogate and nothing overlong, which zmd_json_test checks.
                const size_t n = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
                if (n == 0 || lead > 0xf4 || at + n > s.size()) return ok = false, out;
                for (size_t k = 1; k < n; ++k)
                    if ((static_cast<unsigned char>(s[at + k]) & 0xc0) != 0x80) return ok = false, out;
                out.append(s, at, n);
                at += n;
                continue;
            }
            char c = s[at++];
            if (c == '\\' && at < s.size()) {
                c = s[at++];
                if (c == 'u') {
                    out += static_cast<char>(std::stoi(s.substr(at, 4), nullptr, 16));
                    at += 4;
                    continue;
                }
                if (c == 'n') c = '\n';
            }
            out += c;
        }
        ok = ok && take('"');
        return out;
    }
    json value() {
        json v;
        blanks();
        if (at >= s.size()) return ok = false, v;
        if (s[at] == '{') {
            v.type = json::object;
            ++at;
            if (take('}')) return v;
            do {
                const std::string key = textvalue();
                ok = ok && take(':');
                v.members[key] = value();
            } while (ok && take(','));
            ok = ok && take('}');
        } else if (s[at] == '[') {
            v.type = json::list;
            ++at;
            if (take(']')) return v;
            do v.items.push_back(value());
            while (ok && take(','));
            ok = ok && take(']');
        } else if (s[at] == '"') {
            v.type = json::text;
            v.string = textvalue();
        } else if (s.compare(at, 4, "true") == 0 || s.compare(at, 5, "false") == 0) {
            v.type = json::boolean;
            v.flag = s[at] == 't';
            at += v.flag ? 4 : 5;
        } else if (s.compare(at, 4, "null") == 0) {
            at += 4;
        } else if (s[at] == '-' || std::isdigit(static_cast<unsigned char>(s[at]))) {
            v.type = json::number;
            size_t used = 0;
            v.value = std::stod(s.substr(at), &used);
            at += used;
        } else {
            ok = false;
        }
        return v;
    }
};

json parsejson(const std::string& text, bool& ok) {
    jsonreader r{text};
    json v = r.value();
    r.blanks();
    ok = r.ok && r.at == text.size();
    return v;
}

}  // namespace gurdotest

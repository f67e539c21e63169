#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

#include "converter/materialchannels.h"
#include "tools/zmd_convert.h"
#include "tools/zmd_json.h"

namespace {

// The log's lines start with the time, a colon and blanks up to this column.
constexpr size_t logprefixwidth = 38;

// A line of the log without its prefix and line end.
std::string logmessage(std::string line) {
    // getline splits at the newline only, so a log with CRLF line ends leaves the carriage return
    // here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return line;
    // The cut falls at column 38 or just past the first colon, whichever is further. A colon at 8
    // cuts at 38, one at 45 cuts at 46; a line of 20 characters is capped at 20 and gives an empty
    // message, where substr would otherwise throw.
    return line.substr(std::min(line.size(), std::max(colon + 1, logprefixwidth)));
}

template <typename F>
void eachmessage(const std::string& log, F f) {
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) f(logmessage(std::move(line)));
}

// The texture of the converter's line "material 'M':  texture='T'".
bool texturename(const std::string& line, std::string& texture) {
    static const std::string head = "material '", middle = "':  texture='";
    if (line.compare(0, head.size(), head) != 0 || line.size() < 1 || line.back() != '\'') return false;
    // Searching from the end keeps a material name that itself contains this text from splitting
    // the line too early.
    const size_t at = line.rfind(middle);
    if (at == std::string::npos || at < head.size()) return false;
    const size_t from = at + middle.size();
    // Rejects a line whose last quote is the one that opens the texture: "material 'M':
    // texture='" has 24 characters and from is 24, past the last index 23. With T' added the size
    // is 26 and the length 26 - 1 - 24 = 1. An empty name between two quotes is accepted.
    if (from > line.size() - 1) return false;
    texture = line.substr(from, line.size() - 1 - from);
    return true;
}

std::string narrowed(const qxstring& s) {
    std::string out(s.length() + 1, '\0');
    out.resize(s.narrow(out.data(), out.size()));
    return out;
}

// Make's escapes for a path: blanks, '#', '%' (which would make the rule
// a pattern) and ':' (which would end its targets) take a backslash, '$'
// is doubled. A drive's colon on Windows ("C:") is Make's own to read.
std::string makepath(const std::string& path) {
    std::string out;
    for (size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
#ifdef _WIN32
        const bool drive = c == ':' && i == 1 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z');
#else
        const bool drive = false;
#endif
        if (c == ' ' || c == '#' || c == '%' || (c == ':' && !drive)) out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

// Make has no escape for a line end in a name.
bool hasnewline(const std::string& path) { return path.find_first_of("\r\n") != std::string::npos; }

std::string jsontext(const std::string& text) { return zmd_jsonstring(text); }

std::string jsonlist(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + jsontext(texts[i]);
    return out + "]";
}

const char* statusname(zmd_modelstatus s) {
    switch (s) {
        case zmd_modelstatus::converted:
            return "converted";
        case zmd_modelstatus::unchanged:
            return "unchanged";
        case zmd_modelstatus::failed:
            // Leaves the switch for the return below, so a value outside the enum also reads as
            // failed.
            break;
    }
    return "failed";
}

const char* boolean(bool b) { return b ? "true" : "false"; }

void jsonrecord(std::ostringstream& s, const zmd_model& m, const zmd_modelresult& r) {
    s << "    {" << zmd_jsonname("name", m.name) << ", " << zmd_jsonname("subfolder", m.subfolder) << ", "
      << zmd_jsonname("source", m.source) << ", \"status\": \"" << statusname(r.status)
      << "\", \"exit_code\": " << r.exitcode << ", \"signal\": " << r.signal
      << ", \"timed_out\": " << boolean(r.timedout) << ", \"seconds\": " << r.seconds
      << ",\n     \"zmd_bytes\": " << r.zmdbytes << ", \"txt_bytes\": " << r.txtbytes
      << ", \"zmd_changed\": " << boolean(r.zmdchanged) << ", \"txt_changed\": " << boolean(r.txtchanged)
      << ",\n     \"geometries\": " << r.geometries << ", \"vertices\": " << r.vertices
      << ", \"triangles\": " << r.triangles << ",\n     \"reason\": " << jsontext(r.reason)
      << ", \"errors\": " << jsonlist(r.errors) << ", \"textures\": " << jsonlist(r.textures) << "}";
}

}  // namespace

// The vector keeps the order in which names first appear, and the set only filters repeats, as
// when two materials share a texture. convention tells whether at least one texture had a stem,
// and is reset here first.
std::vector<std::string> zmd_probedtextures(const std::string& log, bool& convention) {
    convention = false;
    std::vector<std::string> names;
    std::set<std::string> seen;
    eachmessage(log, [&](const std::string& line) {
        std::string texture;
        qxstring stem;
        if (!texturename(line, texture)) return;
        if (!conventionstem(qxstring(texture.data(), texture.size()), stem)) return;
        convention = true;
        // Each stem gives every pairing of channel and extension, channel by channel.
        for (uint32_t c = 0; c < defaultchannelcount; ++c) {
            for (uint32_t e = 0; e < candidateextensioncount; ++e) {
                // The stem's bytes as the log gave them; narrowing would turn
                // every byte past ASCII into '?'.
                const std::string name =
                    texture.substr(0, stem.length()) + narrowed(channelcandidate(qxstring(), c, e));
                if (seen.insert(name).second) names.push_back(name);
            }
        }
    });
    return names;
}

std::vector<std::string> zmd_errorlines(const std::string& log) {
    std::vector<std::string> errors;
    eachmessage(log, [&](const std::string& line) {
        // A shorter line compares unequal, so no length check is needed.
        if (line.compare(0, 6, "ERROR:") == 0) errors.push_back(line);
    });
    return errors;
}

std::vector<std::string> zmd_logmessages(const std::string& log) {
    std::vector<std::string> lines;
    eachmessage(log, [&](const std::string& line) { lines.push_back(line); });
    return lines;
}

bool zmd_depfiletext(const std::string& zmd, const std::string& txt, const zmd_model& model,
                     const std::vector<std::string>& depends, std::string& text, std::string& reason) {
    std::vector<const std::string*> names{&zmd, &txt, &model.source};
    for (const std::string& d : depends) names.push_back(&d);
    for (const std::string* name : names) {
        if (hasnewline(*name)) {
            reason = "Make cannot name a file with a line end in its name: " + jsontext(*name);
            return false;
        }
    }
    text = makepath(zmd) + " " + makepath(txt) + ": " + makepath(model.source);
    for (const std::string& d : depends) text += " \\\n  " + makepath(d);
    text += "\n";
    return true;
}

std::string zmd_jsonreport(const std::vector<zmd_model>& models, const std::vector<zmd_modelresult>& results,
                           unsigned jobs, unsigned helpers, double seconds) {
    std::ostringstream s;
    unsigned counts[3] = {0, 0, 0};
    s << "{" << zmd_jsonhead() << ", \"jobs\": " << jobs << ", \"helpers\": " << helpers << ",\n  \"models\": [\n";
    for (size_t i = 0; i < models.size(); ++i) {
        jsonrecord(s, models[i], results[i]);
        s << (i + 1 < models.size() ? ",\n" : "\n");
        ++counts[static_cast<int>(results[i].status)];
    }
    s << "  ],\n  \"totals\": {\"models\": " << models.size() << ", \"converted\": " << counts[0]
      << ", \"unchanged\": " << counts[1] << ", \"failed\": " << counts[2] << ", \"seconds\": " << seconds << "}\n}\n";
    return s.str();
}

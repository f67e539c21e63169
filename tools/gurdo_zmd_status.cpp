/*
 * Turns the outcome of a load into one line of text for the user, and wide text into plain ASCII.
 */
#include <cstdio>

#include "tools/gurdo_zmd_commands.h"

std::string gurdozmd_statusline(const gurdozmd_loaded& loaded) {
    if (loaded.whole()) {
        // A load can end well without a roottype, when the id is not in the table; the text then
        // shows the id as 16 hex digits.
        if (loaded.roottype) return "whole";
        char id[64];
        std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(loaded.info.roottypeid));
        return std::string("whole as far as can be told: root type ") + id +
               " is not known here, so its members' types were not checked";
    }
    if (loaded.status == qxreadstatus::unreadable) return std::string("unreadable: ") + qxreadstatustext(loaded.status);
    if (loaded.status == qxreadstatus::keyneeded) {
        return std::string("not checked: ") + qxreadstatustext(loaded.status) + " (use --key-file)";
    }
    std::string line = std::string("damaged: ") + qxreadstatustext(loaded.status);
    // Some encrypted payloads look like plain ones until their checksum fails.
    if (loaded.status == qxreadstatus::badcompressedchecksum && !loaded.keygiven) {
        line += "; if the file is encrypted, use --key-file";
    }
    return line;
}

std::string gurdozmd_narrow(const qxstring& text) {
    std::string out;
    out.reserve(text.length());
    // One character comes out for each one read, so the length stays the same even where '?'
    // stands in.
    for (uint64_t i = 0; i < text.length(); ++i) out += text[i] < 128 ? static_cast<char>(text[i]) : '?';
    return out;
}

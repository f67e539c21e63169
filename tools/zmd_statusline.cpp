// The status line verify prints, which the other commands and the reader
// library give too when a file is not whole.
#include "tools/zmd_statusline.h"

#include <cstdio>

std::string zmd_statusline(const zmd_loaded& loaded, zmd_hints hints) {
    const char* key = hints == zmd_hints::library ? "zmd_options::key" : "--key-file";
    if (loaded.whole() && loaded.info.treeskipped) {
        return "not checked: " + zmd_overbudgetline(loaded, hints);
    }
    if (loaded.whole()) {
        if (loaded.roottype && !loaded.typeschecked) {
            return "whole as far as can be told: a value in its tree is larger than the memory budget of " +
                   zmd_bytestext(loaded.budget) +
                   " allows, so its members' types were not checked (--max-memory BYTES raises it)";
        }
        if (loaded.roottype) return "whole";
        char id[64];
        std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(loaded.info.roottypeid));
        return std::string("whole as far as can be told: root type ") + id +
               " is not known here, so its members' types were not checked";
    }
    if (loaded.status == qxreadstatus::unreadable) {
        return std::string("unreadable: ") + qxreadstatustext(loaded.status) + ": " + zmd_filefaulttext(loaded.fault);
    }
    if (loaded.status == qxreadstatus::keyneeded) {
        return std::string("not checked: ") + qxreadstatustext(loaded.status) + " (use " + key + ")";
    }
    std::string line = std::string("damaged: ") + qxreadstatustext(loaded.status);
    // Some encrypted payloads look like plain ones until their checksum fails.
    if (loaded.status == qxreadstatus::badcompressedchecksum && !loaded.keygiven) {
        line += std::string("; if the file is encrypted, use ") + key;
    }
    return line;
}

// What the commands say when reading a file would take more than the budget.
#include <cstdio>

#include "tools/zmd_statusline.h"

std::string zmd_bytestext(uint64_t bytes) {
    char text[64];
    const double mib = static_cast<double>(bytes) / (1u << 20);
    if (bytes < (uint64_t(1) << 20)) {
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    } else if (mib < 1024) {
        std::snprintf(text, sizeof text, "%.1f MiB", mib);
    } else {
        std::snprintf(text, sizeof text, "%.1f GiB", mib / 1024);
    }
    return text;
}

std::string zmd_overbudgetline(const zmd_loaded& loaded, zmd_hints hints) {
    const char* raise =
        hints == zmd_hints::library ? " (zmd_options::maxmemory raises it)" : " (--max-memory BYTES raises it)";
    return "reading it would take about " + zmd_bytestext(loaded.processmemory) + ", more than the memory budget of " +
           zmd_bytestext(loaded.budget) + raise;
}

#include "converter/mqoprogress.h"

#include <cstdio>

#include "converter/mqophases.h"
#include "foundation/qxplatform.h"
#include "foundation/qxprogress.h"

namespace {

// Wide enough for every text below, and shorter than the log's line prefix,
// so a log line that follows on the same terminal covers it completely.
constexpr int linewidth = 32;

// What is on the line now; a report that would show the same is dropped.
struct shownline {
    bool shown = false;
    qxphaseid phase = qxphasenone;
    int percent = -1;
};
shownline line;

// Smoothing and assembly happen inside the reading, which they are shown as.
const char* steptext(qxphaseid phase) {
    switch (phase) {
        case mqophase_read:
        case mqophase_smoothing:
        case mqophase_assembly:
            return "reading";
        case mqophase_textdump:
            return "writing the text dump";
        case mqophase_serialisation:
            return "serialising";
        case mqophase_compression:
            return "compressing";
        case mqophase_filewrites:
            return "writing files";
        default:
            return nullptr;
    }
}

// The line ends with a carriage return: the cursor waits at its start.
void show(const char* step, int percent) {
    char text[2 * linewidth];
    if (percent < 0) {
        std::snprintf(text, sizeof text, "%-*s\r", linewidth, step);
    } else {
        std::snprintf(text, sizeof text, "%-*.*s%3d%%\r", linewidth - 4, linewidth - 4, step, percent);
    }
    qxplatform::writeerror(text);
}

void onreport(qxphaseid phase, uint64_t done, uint64_t total) {
    const char* step = steptext(phase);
    if (!step) return;
    if (phase == mqophase_smoothing || phase == mqophase_assembly) phase = mqophase_read;
    const bool samephase = line.shown && phase == line.phase;
    if (total == 0 && samephase) return;  // the step goes on; keep its share
    const double share = total == 0 ? -1.0 : static_cast<double>(done) / static_cast<double>(total);
    const int percent = share < 0.0 ? -1 : share > 1.0 ? 100 : static_cast<int>(share * 100.0);
    if (samephase && percent == line.percent) return;
    show(step, percent);
    line = {true, phase, percent};
}

}  // namespace

void mqoprogressbegin() {
    if (!qxplatform::erroristerminal()) return;
    line = {};
    qxprogress::setlistener(onreport);
}

void mqoprogressend() {
    if (!qxprogress::listening()) return;
    qxprogress::setlistener(nullptr);
    if (!line.shown) return;
    char blank[linewidth + 2];
    std::snprintf(blank, sizeof blank, "%*s\r", linewidth, "");
    qxplatform::writeerror(blank);
    line = {};
}

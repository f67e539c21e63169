#include "tools/zmd_readerstartup.h"

#include <mutex>

#include "foundation/qxlog.h"
#include "foundation/qxrandom.h"
#include "foundation/qxstartup.h"
#include "foundation/qxsystimer.h"
#include "scene/qxxglstartup.h"

namespace {

// The programs' order (scene/qxxglstartuporder.cpp), so the objects are
// destroyed at exit in the same order as in the programs.
constexpr qxstartupstep steps[] = {
    {"qxrandom", qxrandom::startup},
    {"qxtextureregistry", qxxglstartup::textureregistry},
    {"qxxgl_runtime_types", qxxglstartup::runtimetypes},
    {"qxxgl_animation_types", qxxglstartup::animationtypes},
    {"qxlog", qxlog::startup},
    {"qxsystimer", qxsystimer::startup},
    {"qxxgl_export_types", qxxglstartup::exporttypes},
};

std::once_flag started;

void start() {
    const qxstartup sequence(steps, sizeof steps / sizeof steps[0]);
    // The reader explains a rejected file in a log line; the caller gets
    // the same in the result.
    qxlog::setfilename(qxstring());
}

}  // namespace

void zmd_readerstartup() { std::call_once(started, start); }

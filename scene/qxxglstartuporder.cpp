// The one place that fixes the order in which the programs' process-wide
// objects come into being before main. Each step constructs its objects
// (function-local statics), so they are destroyed at exit in the reverse
// of this order.
#include "scene/qxxglstartuporder.h"

#include "foundation/qxlog.h"
#include "foundation/qxrandom.h"
#include "foundation/qxsystimer.h"
#include "scene/qxxglstartup.h"

namespace {

constexpr qxstartupstep steps[] = {
    // The generator's seed is taken first, as early as anything runs.
    {"qxrandom", qxrandom::startup},
    {"qxtextureregistry", qxxglstartup::textureregistry},
    {"qxxgl_runtime_types", qxxglstartup::runtimetypes},
    {"qxxgl_animation_types", qxxglstartup::animationtypes},
    {"qxlog", qxlog::startup},
    {"qxsystimer", qxsystimer::startup},
    {"qxxgl_export_types", qxxglstartup::exporttypes},
};

const qxstartup sequence(steps, sizeof steps / sizeof steps[0]);

}  // namespace

const qxstartup& qxstartuporder() { return sequence; }

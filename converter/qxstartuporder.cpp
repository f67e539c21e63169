// The one place that fixes the order in which the program's process-wide
// objects come into being before main. Each step constructs its objects
// (function-local statics), so they are destroyed at exit in the reverse
// of this order.
#include "converter/qxstartuporder.h"

#include "foundation/qxlog.h"
#include "foundation/qxrandom.h"
#include "foundation/qxsystimer.h"
#include "scene/qxxglstartup.h"

namespace {

constexpr qxstartupstep steps[] = {
    // The generator's seed is taken first, as early as anything runs.
    {"qxrandom", qxrandom::startup},
    // [scene] the texture registry's mutex goes here.
    {"qxtextureregistry", qxxglstartup::textureregistry},
    // [scene] the run-time scene and animation type registrations go here.
    {"qxxgl_runtime_types", qxxglstartup::runtimetypes},
    {"qxxgl_animation_types", qxxglstartup::animationtypes},
    {"qxlog", qxlog::startup},
    {"qxsystimer", qxsystimer::startup},
    // [scene] the export scene type registrations go here.
    {"qxxgl_export_types", qxxglstartup::exporttypes},
};

const qxstartup sequence(steps, sizeof steps / sizeof steps[0]);

}  // namespace

const qxstartup& qxstartuporder() { return sequence; }

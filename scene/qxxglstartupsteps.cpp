/*
 * Holds the start-up order as a constant table and hands it out without running it.
 */
#include "scene/qxxglstartupsteps.h"

#include "foundation/qxlog.h"
#include "foundation/qxrandom.h"
#include "foundation/qxsystimer.h"
#include "scene/qxxglstartup.h"

namespace {

// Being constexpr, the table is ready before any static constructor runs, so a static object
// elsewhere can run it.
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

}  // namespace

// The count follows from the array size, so the seven entries give 7 and an added step is counted
// automatically. The pointer stays valid because the array has static storage.
qxstartuptable qxxglstartupsteps() { return {steps, sizeof steps / sizeof steps[0]}; }

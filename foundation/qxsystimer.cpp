/*
 * Turns the platform's tick counter into seconds since the module's init. That init stores the
 * tick rate, its inverse and the starting count in one shared clock, and seconds() scales the
 * ticks since then by the stored inverse.
 */
#include "foundation/qxsystimer.h"

#include "foundation/qxlog.h"
#include "foundation/qxmodule.h"
#include "foundation/qxplatform.h"

namespace qxsystimer {
namespace {

// Written once by the module's init during single-threaded start-up.
constinit clockstate clock{0, 0.0, 0};

class timermodule final : public qxmodule {
public:
    int32_t init() override {
        constexpr qxhashedtext source = qxht("qxsystimer");
        qxlogf(source, qxht("(qxsystimer="));
        clock.frequency = qxplatform::counterfrequency();
        clock.inversefrequency = 1.0 / static_cast<double>(clock.frequency);
        clock.start = qxplatform::counter();
        qxlogf(source, qxht("f=%u) "), static_cast<uint64_t>(clock.frequency));
        return 1;
    }
    const char* name() const override { return "qxsystimer"; }
    int32_t priority() const override { return 1; }
};

}  // namespace

// Before init the inverse is 0.0, so the product is 0.0 whatever the counter reads. At 10,000,000
// ticks per second, 25,000,000 ticks past start give 2.5.
double seconds() { return static_cast<double>(qxplatform::counter() - clock.start) * clock.inversefrequency; }

const clockstate& state() { return clock; }

qxmodule& moduleobject() {
    static timermodule module;
    return module;
}

void startup() { moduleobject(); }

}  // namespace qxsystimer

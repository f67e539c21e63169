// qxmodule: a process-wide service object. Each module enters itself into
// the registry when it is constructed (during start-up); the application
// initialises them all, in priority order, with qxmodule::initall.
#pragma once
#include <cstdint>

#include "foundation/qxslist.h"

class qxmodule {
public:
    qxmodule();
    qxmodule(const qxmodule&) = delete;
    qxmodule& operator=(const qxmodule&) = delete;

    // Modules are only destroyed at exit, and then all of them go: the
    // first one destroyed empties the registry.
    virtual ~qxmodule();
    // Negative means failure.
    virtual int32_t init();
    virtual const char* name() const = 0;
    // Lower first.
    virtual int32_t priority() const = 0;

    // The registered modules, in registration order until initall sorts them.
    static qxslist<qxmodule*>& modules();
    static void initall();
};

// The start-up order of the modules: a quicksort by ascending priority that
// is not stable; its order among equal priorities is part of the log output.
void qxsortmodules(qxslist<qxmodule*>& modules);

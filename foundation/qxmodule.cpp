/*
 * Keeps one process-wide list of module objects and starts them in priority order. Constructors
 * push themselves into the list that modules() holds; initall sorts that same list in place, logs
 * the resulting order and then calls init on each entry. A negative result is logged and the loop
 * goes on, so the later modules still get their turn.
 */
#include "foundation/qxmodule.h"

#include "foundation/qxlog.h"

qxmodule::qxmodule() { modules().push(this); }

qxmodule::~qxmodule() { modules().clear(); }

int32_t qxmodule::init() { return 1; }

qxslist<qxmodule*>& qxmodule::modules() {
    // Built on the first call, so a module constructed during static initialisation finds the list
    // ready whichever source file comes first.
    static qxslist<qxmodule*> registry;
    return registry;
}

namespace {

int compare(const qxmodule* a, const qxmodule* b) {
    const int32_t pa = a->priority(), pb = b->priority();
    return pa > pb ? 1 : pa < pb ? -1 : 0;
}

// Both scans stop on elements equal to the pivot, which are then swapped:
// this is what puts equal priorities in reverse registration order.
void quicksort(qxmodule** m, int64_t lo, int64_t hi) {
    if (lo == hi) return;
    const qxmodule* pivot = m[(lo + hi) / 2];
    int64_t i = lo, j = hi;
    while (i <= j) {
        while (compare(m[i], pivot) < 0) ++i;
        while (compare(m[j], pivot) > 0) --j;
        if (i <= j) {
            // For two equal entries A, B both scans stop at once with i = 0 and j = 1, and this
            // swap leaves B, A.
            if (i < j) {
                qxmodule* t = m[i];
                m[i] = m[j];
                m[j] = t;
            }
            ++i;
            --j;
        }
    }
    if (lo < j) quicksort(m, lo, j);
    if (i < hi) quicksort(m, i, hi);
}

constexpr qxhashedtext source = qxht("qxmodule");

}  // namespace

void qxsortmodules(qxslist<qxmodule*>& modules) {
    if (modules.count > 1) quicksort(modules.data, 0, static_cast<int64_t>(modules.count) - 1);
}

void qxmodule::initall() {
    qxslist<qxmodule*>& list = modules();
    if (list.count == 0) return;
    qxsortmodules(list);
    const uint64_t n = list.count;
    qxlogf(source, qxht("(%u modules) "), n);
    for (uint64_t k = 0; k < n; ++k) qxlogf(source, qxht("(%s,%d) "), list[k]->name(), list[k]->priority());
    qxlogf(source, qxht("\n"));
    qxlogf(source, qxht("init modules="));
    for (uint64_t k = 0; k < n; ++k) {
        if (list[k]->init() < 0) qxlogerror(source, qxht("(module init %s failed)\n"), list[k]->name());
    }
    qxlogf(source, qxht("done\n"));
}

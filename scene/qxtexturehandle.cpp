#include "scene/qxtexturehandle.h"

#include <new>
#include <utility>

#include "foundation/qxalloc.h"

namespace {

// The one allocation behind a shared value: control block first.
struct sharedtexture {
    qxtexturecontrol control;
    qxtexturevalue value;
};

sharedtexture* blockof(qxtexturecontrol* control) { return reinterpret_cast<sharedtexture*>(control); }

// Whether a weak reference still reaches a live value. Only the last owner
// of a value takes its count to 0, and it holds the registry mutex while
// it removes the entry, so under that mutex this answer is stable. The
// check reads the count instead of taking a temporary reference: a
// temporary reference seen by a concurrent release could make two owners
// both believe the other one is last.
bool islive(const qxtexturecontrol* control) { return control->strong.load(std::memory_order_acquire) != 0; }

}  // namespace

void qxtextureweak_drop(qxtexturecontrol* control) {
    if (control->weak.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    sharedtexture* block = blockof(control);
    block->control.~qxtexturecontrol();
    qxfree(block);
}

qxtextureregistry& qxtextureregistry::instance() {
    static qxtextureregistry registry;
    return registry;
}

void qxtextureregistry::add(qxtexturevalue* object, qxtexturecontrol* control) {
    control->weak.fetch_add(1, std::memory_order_relaxed);
    entries_.push(qxtextureweak{object, control});
}

void qxtextureregistry::removelive(const qxtexturevalue* object) {
    for (uint64_t i = 0; i < entries_.size(); ++i) {
        qxtexturecontrol* control = entries_[i].control;
        if (!islive(control) || entries_[i].object != object) continue;
        // Later entries move up one place: the registry keeps creation order.
        for (uint64_t j = i + 1; j < entries_.size(); ++j) entries_[j - 1] = entries_[j];
        entries_.resize(entries_.size() - 1);
        qxtextureweak_drop(control);
        return;
    }
}

qxslist<const qxtexturevalue*> qxtextureregistry::snapshot() {
    std::lock_guard<std::mutex> lock(mutex_);
    qxslist<const qxtexturevalue*> live;
    for (const qxtextureweak& e : entries_) {
        if (islive(e.control)) live.push(e.object);
    }
    return live;
}

uint64_t qxtextureregistry::size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

qxtextureregistry::~qxtextureregistry() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const qxtextureweak& e : entries_) qxtextureweak_drop(e.control);
    entries_.destroy();
}

qxtexturehandle qxtexturehandle::create(qxtexturevalue&& value) {
    qxtextureregistry& registry = qxtextureregistry::instance();
    std::lock_guard<std::mutex> lock(registry.mutex());
    void* memory = qxalloc(sizeof(sharedtexture), "qxtexturehandle::create", false);
    if (!memory) qxoutofmemory(sizeof(sharedtexture), "qxtexturehandle::create");
    sharedtexture* block = static_cast<sharedtexture*>(memory);
    new (&block->control) qxtexturecontrol();
    new (&block->value) qxtexturevalue(std::move(value));
    qxtexturehandle handle;
    handle.object_ = &block->value;
    handle.control_ = &block->control;
    registry.add(handle.object_, handle.control_);
    return handle;
}

qxtexturehandle::qxtexturehandle(const qxtexturehandle& other) : object_(other.object_), control_(other.control_) {
    if (control_) control_->strong.fetch_add(1, std::memory_order_relaxed);
}

qxtexturehandle::qxtexturehandle(qxtexturehandle&& other) noexcept : object_(other.object_), control_(other.control_) {
    other.object_ = nullptr;
    other.control_ = nullptr;
}

qxtexturehandle& qxtexturehandle::operator=(const qxtexturehandle& other) {
    // Taking the new reference first makes self-assignment harmless.
    qxtexturehandle taken(other);
    swap(taken);
    return *this;
}

qxtexturehandle& qxtexturehandle::operator=(qxtexturehandle&& other) noexcept {
    qxtexturehandle taken(std::move(other));
    swap(taken);
    return *this;
}

void qxtexturehandle::swap(qxtexturehandle& other) noexcept {
    std::swap(object_, other.object_);
    std::swap(control_, other.control_);
}

void qxtexturehandle::release() {
    if (!control_) return;
    // Either this handle is one of several owners and only gives up its
    // share, or it is the last one and must take the value out of the
    // registry first. The compare-and-swap settles which, even when other
    // owners release at the same time.
    uint32_t s = control_->strong.load(std::memory_order_acquire);
    while (s != 1) {
        if (control_->strong.compare_exchange_weak(s, s - 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
            object_ = nullptr;
            control_ = nullptr;
            return;
        }
    }
    releaselastowner();
}

void qxtexturehandle::releaselastowner() {
    qxtextureregistry& registry = qxtextureregistry::instance();
    {
        std::lock_guard<std::mutex> lock(registry.mutex());
        registry.removelive(object_);
    }
    qxtexturevalue* object = object_;
    qxtexturecontrol* control = control_;
    object_ = nullptr;
    control_ = nullptr;
    if (control->strong.fetch_sub(1, std::memory_order_acq_rel) == 1) object->~qxtexturevalue();
    qxtextureweak_drop(control);
}

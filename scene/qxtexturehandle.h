// Shared ownership of texture values: a handle holds one strong reference;
// the control block with the strong and weak counts lives in the same
// allocation as the value. Every shared value is listed, by a weak
// reference, in the process-wide texture registry.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "foundation/qxslist.h"
#include "scene/qxtexturevalue.h"

struct qxtexturecontrol {
    // The strong owners together hold one weak reference; the registry
    // entry holds another.
    std::atomic<uint32_t> strong{1};
    std::atomic<uint32_t> weak{1};
};

class qxtexturehandle {
public:
    qxtexturehandle() = default;
    qxtexturehandle(const qxtexturehandle& other);
    qxtexturehandle(qxtexturehandle&& other) noexcept;
    qxtexturehandle& operator=(const qxtexturehandle& other);
    qxtexturehandle& operator=(qxtexturehandle&& other) noexcept;
    ~qxtexturehandle() { release(); }

    // Moves value into a new shared block (strong 1) and enters it in the
    // registry. The value passed in is left with empty texts and data.
    static qxtexturehandle create(qxtexturevalue&& value);

    // Drops this handle's strong reference; the handle is empty afterwards.
    void release();
    void swap(qxtexturehandle& other) noexcept;

    bool empty() const { return object_ == nullptr; }
    qxtexturevalue* get() const { return object_; }
    qxtexturecontrol* control() const { return control_; }
    uint32_t strongcount() const { return control_ ? control_->strong.load() : 0; }
    uint32_t weakcount() const { return control_ ? control_->weak.load() : 0; }

    // Read accessors; the handle must not be empty.
    const qxstring& name() const { return object_->name; }
    uint32_t wrap_s() const { return object_->wrap_s; }
    uint32_t wrap_t() const { return object_->wrap_t; }
    float uvscaling() const { return object_->uvscaling; }

private:
    void releaselastowner();

    qxtexturevalue* object_ = nullptr;
    qxtexturecontrol* control_ = nullptr;
};

// A registry entry: the weak reference to one shared value.
struct qxtextureweak {
    qxtexturevalue* object = nullptr;
    qxtexturecontrol* control = nullptr;
};

class qxtextureregistry {
public:
    // The process-wide registry; built by the start-up sequence so its
    // mutex exists before any texture is shared. Emptied at exit.
    static qxtextureregistry& instance();

    std::mutex& mutex() { return mutex_; }

    // Only with mutex() held.
    void add(qxtexturevalue* object, qxtexturecontrol* control);
    void removelive(const qxtexturevalue* object);

    // The live entries' values in registry order, and the entry count
    // (dead entries included); both take the lock.
    qxslist<const qxtexturevalue*> snapshot();
    uint64_t size();

    ~qxtextureregistry();

private:
    qxtextureregistry() = default;

    std::mutex mutex_;
    qxslist<qxtextureweak> entries_;
};

// Drops one weak reference; frees the shared block when it was the last.
void qxtextureweak_drop(qxtexturecontrol* control);

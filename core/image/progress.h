#pragma once
// How a long operation tells where it is, and hears that it should stop. Every long operation
// (opening a set, stitching, a fixed rotation, the alignment, the fine render, saving, a
// batch) takes a Progress by reference and polls it; a caller with nothing to show passes
// NoProgress(), so no call site checks for an empty listener.

#include <atomic>
#include <string_view>

namespace rr {

class Progress {
public:
    virtual ~Progress() = default;

    /// A stage begins: its name in the program's own words ("Stitching", "Aligning",
    /// "Rendering", "Saving"). The fraction starts again at 0.
    virtual void Stage(std::string_view name) { (void)name; }

    /// The running stage is `fraction` done (0 to 1). Returns false when the operation should
    /// stop: it then leaves what it acted on as it was before it began and says it was
    /// cancelled.
    virtual bool Advance(double fraction) {
        (void)fraction;
        return !StopRequested();
    }

    /// Asked between pieces of work that have no fraction to report; true means stop.
    virtual bool StopRequested() const { return false; }
};

/// A listener that shows nothing and never asks to stop.
Progress& NoProgress();

/// A listener whose stop answer is a flag another thread (or a signal handler) may set.
class StoppableProgress : public Progress {
public:
    bool StopRequested() const override { return stop_.load(std::memory_order_relaxed); }
    void RequestStop() { stop_.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> stop_{false};
};

/// One part of a longer operation: maps this part's fractions onto [from, to] of the outer
/// listener's, and passes the stop answer through. Stages of the part are not passed on (the
/// outer operation names its own).
class ProgressPart : public Progress {
public:
    ProgressPart(Progress& outer, double from, double to) : outer_(outer), from_(from), to_(to) {}
    bool Advance(double fraction) override { return outer_.Advance(from_ + (to_ - from_) * fraction); }
    bool StopRequested() const override { return outer_.StopRequested(); }

private:
    Progress& outer_;
    double from_, to_;
};

}  // namespace rr

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine/deferred_recompile.h"
#include "core/engine/engine.h"
#include "core/engine/pipeline.h"
#include "tests/core/listeners.h"

namespace rr {
namespace {

// The full step of the last kind runs only in automatic mode and only when the kind changes;
// the selected Sorvi survives it.
TEST(DeferredRecompile, RunsTheLastKindOnceWhenTheKindChanges) {
    struct Case {
        int32_t compileMode, last, pending;
        bool runs;         // the kinds move on
        bool announced;    // DeferredStepBegins raised
        double spanAfter;  // 1.0 once a stitching ran
    };
    const Case cases[] = {
        {2, 60, 10, false, false, 2.0},  // manual mode: nothing
        {1, 60, 60, false, false, 2.0},  // same kind: nothing
        {1, 60, 10, true, true, 1.0},    // distances -> stitching
        {1, 10, 60, true, true, 2.0},    // brightness fixed
        {1, 13, 0, true, true, 1.0},     // rotation of Sorvi 2 fixed (resets the span)
        {1, 0, 60, true, false, 2.0},    // nothing pending before: only the assembly
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.live.compileMode = c.compileMode;
        Engine e;
        e.settings = &settings;
        SetWorkingSize(e, 40);
        e.angularSpan = 2.0;
        e.selected = kSelectSorvi3;
        e.brightness[1] = 140;
        e.lastKind = c.last;
        e.pendingKind = c.pending;
        testing::RecordingEvents events;
        e.events = &events;
        EXPECT_TRUE(DeferredRecompile(e));
        const std::vector<int32_t>& shown = events.brightness;
        const std::string ctx =
            std::to_string(c.compileMode) + "/" + std::to_string(c.last) + "->" + std::to_string(c.pending);
        EXPECT_EQ(e.lastKind, c.runs ? c.pending : c.last) << ctx;
        EXPECT_EQ(e.pendingKind, c.runs ? 0 : c.pending) << ctx;
        EXPECT_EQ(events.Count("deferred step"), c.announced ? 1 : 0) << ctx;
        EXPECT_EQ(e.angularSpan, c.spanAfter) << ctx;
        EXPECT_EQ(e.selected, kSelectSorvi3) << ctx;
        if (c.runs && c.last == 10) {
            EXPECT_EQ(shown, (std::vector<int32_t>{127, 127, 127}));
            EXPECT_EQ(e.brightness[1], 127);
        } else {
            EXPECT_TRUE(shown.empty()) << ctx;
        }
    }
}

}  // namespace
}  // namespace rr

#include <gtest/gtest.h>

#include "desktop/app.h"
#include "desktop/commands/dispatch.h"
#include "desktop/ids.h"
#include "desktop/panels/tools_panel_widget.h"

namespace rr {
namespace {

// The engine of a fresh App reads the App's settings: the compile mode chosen by the user
// decides whether a deferred step runs.
TEST(AppState, EngineFollowsTheAppsCompileMode) {
    App app;
    app.settings.live.compileMode = 2;  // manual
    app.engine.lastKind = 60;
    app.engine.pendingKind = 10;
    RunDeferredRecompile(app);
    EXPECT_EQ(app.engine.lastKind, 60);
    EXPECT_EQ(app.engine.pendingKind, 10);
}

// Before the first set no views exist: the tools panels' commands change nothing.
TEST(AppState, PanelCommandsWaitForTheFirstSet) {
    App app;
    app.engine.selected = kSelectSorvi2;
    const int32_t x2 = app.engine.X2, multiplier = app.stepMultiplier;
    PanelCommand(app, kStripWindow, kPanelRight);
    PanelCommand(app, kStripWindow, kPanelMultiplier1);
    EXPECT_EQ(app.engine.X2, x2);
    EXPECT_EQ(app.stepMultiplier, multiplier);
    for (const auto& w : app.windows) EXPECT_EQ(w.window, nullptr);
}

}  // namespace
}  // namespace rr

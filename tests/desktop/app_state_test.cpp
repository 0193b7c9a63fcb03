#include <gtest/gtest.h>

#include "desktop/app.h"

namespace rr {
namespace {

// A fresh App starts with the window table empty and the main window's panel active.
TEST(AppState, StartsWithEmptyWindowTable) {
    App app;
    for (const auto& e : app.windows) {
        EXPECT_EQ(e.window, nullptr);
        EXPECT_EQ(e.toolsPanel, nullptr);
    }
    EXPECT_EQ(app.activePanel, kMainWindow);
    EXPECT_EQ(app.stepMultiplier, 5);
    EXPECT_EQ(app.engine.busy, 0);
}

}  // namespace
}  // namespace rr

// Where the windows go: the viewer beside the strip window, boxes over the window worked in,
// the tools panel below the main window, dialogs right of the panel.
#include <gtest/gtest.h>

#include "desktop/platform/window_layout.h"

namespace rr {
namespace {

const QRect kScreen(0, 0, 1280, 1024);

// Right of the strip window or below it where the viewer fits whole; below a strip window
// made shorter by at most a third; else the screen's bottom-right corner (never off it).
TEST(WindowLayout, ViewerGoesBesideTheStripWindow) {
    const struct {
        const char* name;
        QRect strip;
        QSize viewer;
        QPoint expected;
        int stripHeight;
    } cases[] = {
        {"room on the right", QRect(153, 93, 500, 400), QSize(402, 325), QPoint(653, 93), 400},
        {"room below", QRect(153, 93, 1000, 400), QSize(402, 325), QPoint(153, 493), 400},
        {"room below a shorter strip", QRect(152, 87, 866, 626), QSize(402, 321), QPoint(152, 703), 616},
        {"a third is not enough: the corner", QRect(152, 87, 866, 626), QSize(402, 700), QPoint(878, 324), 626},
        {"larger than the screen", QRect(153, 93, 866, 624), QSize(1400, 1100), QPoint(0, 0), 624},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewsPlace place = PlaceViews(kScreen, c.strip, c.viewer);
        EXPECT_EQ(place.viewer, c.expected);
        EXPECT_EQ(place.stripFrameHeight, c.stripHeight);
        const QRect viewer(place.viewer, c.viewer);
        const QRect strip(c.strip.topLeft(), QSize(c.strip.width(), place.stripFrameHeight));
        if (kScreen.width() >= c.viewer.width() && kScreen.height() >= c.viewer.height()) {
            EXPECT_TRUE(kScreen.contains(viewer));
            // The strip window's caption (its top 24 rows) stays free.
            EXPECT_FALSE(viewer.intersects(QRect(strip.topLeft(), QSize(strip.width(), 24))));
        }
        if (place.stripFrameHeight != c.strip.height()) {
            EXPECT_FALSE(viewer.intersects(strip));
        }
    }
}

// A box is centred on the window it belongs over; below one no taller than itself (the main
// window's bar), so that its caption, menu and toolbar stay in sight; always on the screen.
TEST(WindowLayout, BoxGoesOverItsWindow) {
    const struct {
        const char* name;
        QRect over;
        QSize box;
        QPoint expected;
    } cases[] = {
        {"centred on a large window", QRect(153, 93, 866, 624), QSize(300, 150), QPoint(435, 329)},
        {"below a bar", QRect(0, 0, 1019, 92), QSize(300, 150), QPoint(359, 92)},
        {"kept on the screen", QRect(1200, 900, 80, 100), QSize(300, 150), QPoint(980, 874)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BoxFramePlace(kScreen, c.over, c.box), c.expected);
    }
}

// The tools panel sits at the left edge below the main window's frame, higher only where the
// screen is too short; frames that would lie over it start right of it.
TEST(WindowLayout, ToolsPanelBelowTheMainWindowAndFramesClearOfIt) {
    const QMargins m(1, 24, 1, 1);
    const QSize panel = kToolsPanelClientSize.grownBy(m);
    EXPECT_EQ(ToolsPanelPlace(kScreen, QRect(0, 0, 1019, 87), panel), QPoint(0, 87));
    EXPECT_EQ(ToolsPanelPlace(QRect(0, 0, 1024, 768), QRect(0, 0, 1019, 87), panel), QPoint(0, 768 - 695));
    EXPECT_EQ(ToolsPanelFrameWidth(m), 152);
    EXPECT_EQ(ClearOfToolsPanel(QPoint(145, 70), m), QPoint(152, 70));
    EXPECT_EQ(ClearOfToolsPanel(QPoint(0, 0), m), QPoint(152, 0));
    EXPECT_EQ(ClearOfToolsPanel(QPoint(300, 70), m), QPoint(300, 70));
}

}  // namespace
}  // namespace rr

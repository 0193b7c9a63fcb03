// The strip window on the offscreen platform: zoom fitting and limits, dragging at a fifth
// of the pointer's speed, scroll bars and the busy flag, mask painting, the refused close.

#include <gtest/gtest.h>

#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "core/engine/seams.h"
#include "desktop/cursors.h"
#include "desktop/ids.h"
#include "desktop/panels/tools_panel.h"
#include "desktop/panels/tools_panel_widget.h"
#include "desktop/windows/strip_window.h"
#include "tests/desktop/view_test_support.h"

namespace rr {
namespace {

using testing::MakeAppWithPanorama;
using testing::SendMouse;

/// Shows the strip window of `app` with a canvas of cw x ch pixels.
StripWindow* ShowStrip(App& app, int cw, int ch) {
    auto* strip = static_cast<StripWindow*>(CreateStripWindow(app, nullptr));
    strip->show();
    strip->layout()->activate();
    const QSize extra = strip->size() - strip->Canvas()->size();
    strip->resize(QSize(cw, ch) + extra);
    strip->layout()->activate();
    QCoreApplication::processEvents();
    EXPECT_EQ(strip->Canvas()->size(), QSize(cw, ch));
    return strip;
}

TEST(StripWindow, CaptionAndZoomBeforeTheWindowExists) {
    App app;
    app.stripZoom = 3.0f;
    FitStripZoom(app);
    EXPECT_FLOAT_EQ(app.stripZoom, 1.78f);
    auto* strip = static_cast<StripWindow*>(CreateStripWindow(app, nullptr));
    EXPECT_EQ(strip->windowTitle(), QStringLiteral("Main rect window"));
    EXPECT_EQ(strip->palette().color(QPalette::Window), QColor(180, 180, 160));
    EXPECT_EQ(app.windows[kStripWindow].window, strip);
    delete strip;
}

// Maximising keeps the owner's menu and toolbar in sight: the window fills the screen below the
// owner's frame and right of the tools panel instead, and the panorama is fitted to the new
// width.
TEST(StripWindow, MaximisingFillsTheRoomBelowTheOwner) {
    App app;
    app.engine.N = 2000;
    QWidget owner;
    owner.setGeometry(0, 0, 800, 60);
    owner.show();
    auto* strip = static_cast<StripWindow*>(CreateStripWindow(app, &owner));
    strip->show();
    strip->resize(500, 400);
    QCoreApplication::processEvents();
    app.stripZoom = 7.0f;
    strip->setWindowState(Qt::WindowMaximized);
    QTRY_VERIFY(!strip->isMaximized());
    QTRY_VERIFY(strip->frameGeometry().top() > owner.frameGeometry().bottom());
    const QRect area = strip->screen()->availableGeometry();
    EXPECT_GE(strip->frameGeometry().left(), 150);
    EXPECT_EQ(strip->frameGeometry().right(), area.right());
    EXPECT_EQ(strip->frameGeometry().bottom(), area.bottom());
    EXPECT_FLOAT_EQ(app.stripZoom, 4000.0f / float(strip->Canvas()->width()));
    delete strip;
    app.stripWindow = nullptr;
    app.windows[kStripWindow].window = nullptr;
}

TEST(StripWindow, FittingAndZoomLimits) {
    // N = 2000 in a client 1000 pixels wide: fitted zoom 4.00, a = 4, zoom 1.00 to 8.00.
    App app;
    app.engine.N = 2000;
    StripWindow* strip = ShowStrip(app, 1000, 600);
    FitStripZoom(app);
    EXPECT_FLOAT_EQ(app.stripZoom, 4.0f);
    EXPECT_EQ(strip->scrollMaxX, 0);
    EXPECT_EQ(strip->scrollMaxY, 500 - 600);
    app.stripZoom = 20.0f;
    InstallWindowHook(app, kStripWindow);
    UpdateStripRanges(app, false);
    EXPECT_FLOAT_EQ(app.stripZoom, 8.0f);
    EXPECT_EQ(app.windows[kStripWindow].toolsPanel->Label(kLabelZoom)->text(), QStringLiteral("8.00"));
    // The selected Sorvi's values go to the labels 4001 to 4003 of that panel.
    app.engine.selected = kSelectSorvi2;
    app.engine.X2 = 1667;
    app.engine.Y2 = -3;
    app.engine.rotation[1] = 1.5f;
    ShowSelectedValues(app, kStripWindow);
    EXPECT_EQ(app.windows[kStripWindow].toolsPanel->Label(kLabelX)->text(), QStringLiteral("1667"));
    EXPECT_EQ(app.windows[kStripWindow].toolsPanel->Label(kLabelY)->text(), QStringLiteral("-3"));
    EXPECT_EQ(app.windows[kStripWindow].toolsPanel->Label(kLabelRotation)->text(), QStringLiteral("1.50"));
    app.stripZoom = 0.1f;
    UpdateStripRanges(app, false);
    EXPECT_FLOAT_EQ(app.stripZoom, 1.0f);
    EXPECT_EQ(strip->scrollMaxX, 3000);
    EXPECT_EQ(strip->scrollMaxY, 2000 - 600);
    EXPECT_EQ(strip->HorizontalBar()->maximum(), 3000);
    // A client far wider than the panorama still leaves a usable zoom.
    app.engine.N = 100;
    UpdateStripRanges(app, false);
    EXPECT_GT(app.stripZoom, 0.0f);
    delete app.windows[kStripWindow].toolsPanel;
    delete strip;
}

TEST(StripWindow, DragPansAtAFifthOfThePointerSpeed) {
    auto app = MakeAppWithPanorama(240);
    StripWindow* strip = ShowStrip(*app, 400, 300);
    app->stripZoom = 0.25f;  // 1920 x 960 display pixels
    UpdateStripRanges(*app, true);
    ASSERT_EQ(strip->scrollMaxX, 1520);
    QWidget* c = strip->Canvas();
    SendMouse(c, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    for (int x = 99; x >= 90; --x)  // one pixel per event: no pan
        SendMouse(c, QEvent::MouseMove, {x, 100}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(strip->scrollX, 0);
    SendMouse(c, QEvent::MouseMove, {80, 90}, Qt::NoButton, Qt::LeftButton);  // ten pixels at once
    EXPECT_EQ(strip->scrollX, 2);
    EXPECT_EQ(strip->scrollY, 2);
    EXPECT_EQ(strip->HorizontalBar()->value(), 2);
    SendMouse(c, QEvent::MouseMove, {500, 500}, Qt::NoButton, Qt::LeftButton);  // back past 0
    EXPECT_EQ(strip->scrollX, 0);
    EXPECT_EQ(strip->scrollY, 0);
    // With Shift held the move does not pan.
    SendMouse(c, QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    SendMouse(c, QEvent::MouseMove, {0, 0}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(strip->scrollX, 0);
    delete strip;
}

TEST(StripWindow, ScrollBarsStepAndIgnoreInputWhileBusy) {
    auto app = MakeAppWithPanorama(240);
    StripWindow* strip = ShowStrip(*app, 400, 300);
    app->stripZoom = 0.25f;
    UpdateStripRanges(*app, true);
    QScrollBar* v = strip->VerticalBar();
    v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(strip->scrollY, 1);
    v->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(strip->scrollY, 11);
    app->engine.busy = 1;
    v->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(strip->scrollY, 11);
    EXPECT_EQ(v->value(), 11);
    app->engine.busy = 0;
    strip->HorizontalBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(strip->scrollX, 0);
    // Scrolling to Sorvi 3 takes its offsets as scroll positions.
    app->engine.selected = kSelectSorvi3;
    ScrollToSelectedSorvi(*app);
    EXPECT_EQ(strip->scrollX, app->engine.X3);
    EXPECT_EQ(strip->scrollY, app->engine.Y3);
    delete strip;
}

TEST(StripWindow, RightButtonPaintsTheMaskInClearLogic) {
    auto app = MakeAppWithPanorama(600);
    Engine& e = app->engine;
    StripWindow* strip = ShowStrip(*app, 400, 300);
    app->stripZoom = 1.0f;
    UpdateStripRanges(*app, true);
    ASSERT_GE(strip->scrollMaxX, 0);
    QWidget* c = strip->Canvas();
    auto maskAt = [&](int32_t x, int32_t yTop) { return e.mask.At(x, e.H - 1 - yTop); };

    SendMouse(c, QEvent::MouseButtonPress, {300, 200}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(maskAt(300, 200), 0u);  // Clear Logic off: nothing

    e.clearLogic = 1;
    e.penKind = 1;
    app->penSize = 15;
    app->penSoftness = 1;
    e.busy = 1;
    SendMouse(c, QEvent::MouseButtonPress, {300, 200}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(maskAt(300, 200), 0u);  // busy: nothing
    e.busy = 0;
    SendMouse(c, QEvent::MouseButtonPress, {300, 200}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(maskAt(300, 200), MaskWord(105, 1));
    SendMouse(c, QEvent::MouseMove, {300, 200}, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(maskAt(300, 200), MaskWord(210, 1));

    // Scrolled: the dab lands at the scrolled panorama position.
    std::fill(e.mask.pixels.begin(), e.mask.pixels.end(), 0u);
    strip->HorizontalBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    SendMouse(c, QEvent::MouseButtonPress, {300, 200}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(maskAt(310, 200), MaskWord(105, 1));

    // A panorama narrower than the client is centred and cannot be painted.
    std::fill(e.mask.pixels.begin(), e.mask.pixels.end(), 0u);
    app->stripZoom = 4.0f;
    UpdateStripRanges(*app, true);
    ASSERT_LT(strip->scrollMaxX, 0);
    SendMouse(c, QEvent::MouseButtonPress, {200, 150}, Qt::RightButton, Qt::RightButton);
    for (uint32_t w : e.mask.pixels) ASSERT_EQ(w, 0u);
    delete strip;
}

TEST(StripWindow, PointerShapeFollowsBusyFlagAndPen) {
    auto app = MakeAppWithPanorama(240);
    StripWindow* strip = ShowStrip(*app, 400, 300);
    QWidget* c = strip->Canvas();
    const int top = strip->frameGeometry().top() - strip->geometry().top();  // caption, if any
    const QPoint inside(100, 100), underCaption(100, 30 + top);
    strip->UpdatePointerShape(inside);
    EXPECT_EQ(c->cursor().shape(), Qt::ArrowCursor);  // Clear Logic off
    app->engine.clearLogic = 1;
    const char* pens[] = {"edit", "edit1", "edit2", "edit3", "clear"};
    for (int32_t kind = 0; kind <= 4; ++kind) {
        app->engine.penKind = kind;
        strip->UpdatePointerShape(inside);
        EXPECT_TRUE(c->cursor() == ShellCursor(pens[kind])) << kind;
    }
    strip->UpdatePointerShape(underCaption);  // within 32 pixels of the window's top
    EXPECT_EQ(c->cursor().shape(), Qt::ArrowCursor);
    app->engine.busy = 1;
    strip->UpdatePointerShape(inside);
    EXPECT_EQ(c->cursor().shape(), Qt::WaitCursor);
    delete strip;
}

TEST(StripWindow, CloseIsRefusedAndThePanoramaIsDrawnCentred) {
    auto app = MakeAppWithPanorama(240, 200);
    StripWindow* strip = ShowStrip(*app, 400, 300);
    FitStripZoom(*app);  // 480 / 400 = 1.2: 400 x 200 centred vertically
    strip->close();
    EXPECT_TRUE(strip->isVisible());
    QTest::keyClick(strip, Qt::Key_Escape);
    EXPECT_TRUE(strip->isVisible());
    const QImage shot = strip->Canvas()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(180, 180, 160));      // background above
    EXPECT_EQ(shot.pixelColor(100, 140), QColor(200, 200, 200));  // panorama
    delete strip;
}

}  // namespace
}  // namespace rr

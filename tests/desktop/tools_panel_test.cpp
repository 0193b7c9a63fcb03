// The tools panels driven through their real controls: switching on activation, the shared
// values each kind of control changes, the labels kept equal in all three panels, and the
// deferred recompilation of the automatic compile mode.

#include <gtest/gtest.h>

#include <QKeyEvent>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/engine/pipeline.h"
#include "core/viewer/viewer_state.h"
#include "desktop/app.h"
#include "desktop/engine_listener.h"
#include "desktop/ids.h"
#include "desktop/panels/tools_panel.h"
#include "desktop/panels/tools_panel_widget.h"
#include "desktop/platform/sound.h"
#include "desktop/tooltips.h"
#include "failure_box_support.h"

namespace rr {
namespace {

// The contrast ratio of two colours as legibility guidelines define it: (L1 + 0.05) / (L2 +
// 0.05) of their relative luminances, the lighter one first.
double Contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Three real windows with their panels, the views existing, the engine's listener pointing
// at the panels as in the program.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = std::make_unique<App>();
        for (int i = 1; i <= 3; ++i) {
            windows_[i] = std::make_unique<QWidget>();
            windows_[i]->setWindowTitle(QStringLiteral("window %1").arg(i));
            windows_[i]->resize(200, 100);
            app_->windows[i].window = windows_[i].get();
            InstallWindowHook(*app_, i);
        }
        app_->windowCount = 3;
        app_->engine.viewsExist = 1;
        App* a = app_.get();
        (void)a;
        ListenWithPanelsOnly(*app_);
    }
    // A small set in the engine: three noisy Sorvis, masters equal to their placed copies.
    void LoadSet(int32_t n = 96) {
        Engine& e = app_->engine;
        SetWorkingSize(e, n);
        for (int k = 0; k < 3; ++k) {
            std::mt19937 rng(17 + k);
            for (uint32_t& p : e.master[k].pixels) p = rng() & 0x00FFFFFFu;
            for (int32_t y = n; y < n + kSpareRows; ++y)
                for (int32_t x = 0; x < n; ++x) e.master[k].At(x, y) = 0;
            e.placed[k].pixels = e.master[k].pixels;
        }
        AssemblePanorama(e);
    }
    bool PlacedEqualsMaster(int k) const { return app_->engine.placed[k].pixels == app_->engine.master[k].pixels; }
    void TearDown() override {
        for (int i = 3; i >= 1; --i) windows_[i].reset();
    }

    ToolsPanel* Panel(int i) const { return app_->windows[i].toolsPanel; }
    void Click(int panel, int id) {
        QWidget* w = Panel(panel)->Control(id);
        ASSERT_NE(w, nullptr) << id;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // The label text `id` on every panel, checked to be the same everywhere.
    QString LabelEverywhere(int id) const {
        const QString first = Panel(1)->Label(id)->text();
        for (int i = 2; i <= 3; ++i) EXPECT_EQ(Panel(i)->Label(id)->text(), first) << "label " << id << " panel " << i;
        return first;
    }
    int SliderEverywhere(int id) const {
        const int first = Panel(1)->Slider(id)->value();
        for (int i = 2; i <= 3; ++i)
            EXPECT_EQ(Panel(i)->Slider(id)->value(), first) << "slider " << id << " panel " << i;
        return first;
    }
    void Choose(int panel, int id, int row) {
        QComboBox* c = Panel(panel)->Combo(id);
        c->setCurrentIndex(row);
        emit c->activated(row);
    }

    std::unique_ptr<App> app_;
    std::unique_ptr<QWidget> windows_[4];
};

TEST_F(PanelTest, EachWindowHasItsPanelAndTheLastActivatedOneShows) {
    for (int i = 1; i <= 3; ++i) {
        ASSERT_NE(Panel(i), nullptr);
        EXPECT_EQ(Panel(i)->windowTitle(), QStringLiteral("Tools"));
    }
    EXPECT_EQ(Panel(1)->Label(kPanelTitle)->text(), QStringLiteral("Tools:"));
    EXPECT_EQ(Panel(2)->Label(kPanelTitle)->text(), QStringLiteral("Tools: Main rect window"));
    EXPECT_EQ(Panel(3)->Label(kPanelTitle)->text(), QStringLiteral("Tools: [360] pano"));
    // Each title fits its label whole, in width and in height.
    for (int i = 1; i <= 3; ++i) {
        QLabel* title = Panel(i)->Label(kPanelTitle);
        const QRect room = title->contentsRect();
        const QFontMetrics metrics(title->font());
        EXPECT_LE(metrics.horizontalAdvance(title->text()), room.width()) << i;
        EXPECT_LE(metrics.height(), room.height()) << i;
    }
    // The panel built last is the one shown.
    EXPECT_EQ(app_->activePanel, 3);
    EXPECT_TRUE(Panel(3)->isVisible());
    EXPECT_FALSE(Panel(1)->isVisible());
    EXPECT_FALSE(Panel(2)->isVisible());

    // Activating the strip window shows its panel at the same place and hides the viewer's.
    windows_[2]->show();
    QApplication::setActiveWindow(windows_[2].get());
    QTRY_COMPARE(app_->activePanel, 2);
    EXPECT_TRUE(Panel(2)->isVisible());
    EXPECT_FALSE(Panel(3)->isVisible());
    // Its frame, caption included, at (0, 40) of the screen; 150 x 670 pixels inside.
    QTRY_COMPARE(Panel(2)->windowHandle()->framePosition(), QPoint(0, 40));
    EXPECT_EQ(Panel(2)->size(), QSize(150, 670));

    windows_[1]->show();
    QApplication::setActiveWindow(windows_[1].get());
    QTRY_COMPARE(app_->activePanel, 1);
    EXPECT_TRUE(Panel(1)->isVisible());
    EXPECT_FALSE(Panel(2)->isVisible());
    EXPECT_EQ(Panel(1)->pos(), Panel(2)->pos());
}

TEST_F(PanelTest, BuiltPanelsStartFromTheSettingsAndNeutralValues) {
    EXPECT_EQ(Panel(2)->Combo(kPanelSeamList)->currentText(), QStringLiteral(".40"));  // seamIndex 1
    QStringList seams;
    for (int i = 0; i < Panel(2)->Combo(kPanelSeamList)->count(); ++i)
        seams << Panel(2)->Combo(kPanelSeamList)->itemText(i);
    EXPECT_EQ(seams, (QStringList{".30", ".40", ".45", ".48"}));
    EXPECT_EQ(app_->engine.seamIndex, 1);
    EXPECT_EQ(Panel(2)->Combo(kPanelPenSize)->currentText(), QStringLiteral("15"));
    EXPECT_EQ(Panel(2)->Combo(kPanelPenSoftness)->currentText(), QStringLiteral("1"));
    EXPECT_EQ(app_->penSize, 15);
    EXPECT_EQ(app_->penSoftness, 1);
    // The distance labels show the engine's distances (1.0 before any set) as "0.000".
    EXPECT_EQ(Panel(1)->Label(kLabelVert)->text(), QStringLiteral("1.000"));
    EXPECT_EQ(Panel(1)->Label(kLabelHorz)->text(), QStringLiteral("1.000"));
    for (int id : {kPanelBrightness1, kPanelBrightness2, kPanelBrightness3, kPanelRed, kPanelGreen, kPanelBlue}) {
        EXPECT_EQ(Panel(1)->Slider(id)->minimum(), 0);
        EXPECT_EQ(Panel(1)->Slider(id)->maximum(), 255);
        EXPECT_EQ(SliderEverywhere(id), 127);
    }
    // Multiplier 5 is selected: green on dark grey; the others dark blue on (170, 170, 120);
    // each legible (a contrast of 4.5:1 at least).
    const QPalette sel = Panel(2)->Label(kPanelMultiplier5)->palette(),
                   other = Panel(2)->Label(kPanelMultiplier1)->palette();
    EXPECT_EQ(sel.color(QPalette::WindowText), QColor(0, 255, 0));
    EXPECT_EQ(other.color(QPalette::WindowText), QColor(0, 0, 170));
    EXPECT_EQ(other.color(QPalette::Window), QColor(170, 170, 120));
    for (const QPalette& p : {sel, other})
        EXPECT_GE(Contrast(p.color(QPalette::WindowText), p.color(QPalette::Window)), 4.5)
            << p.color(QPalette::Window).name().toStdString();
    // Every picture button carries its bitmap.
    auto* up = qobject_cast<QToolButton*>(Panel(1)->Control(kPanelUp));
    ASSERT_NE(up, nullptr);
    EXPECT_FALSE(up->icon().isNull());
}

TEST_F(PanelTest, CommandsAreIgnoredBeforeTheFirstOpenAndWhileBusy) {
    app_->engine.viewsExist = 0;
    Click(2, kPanelSingleMulti);
    EXPECT_EQ(app_->engine.multiMode, 0);
    app_->engine.viewsExist = 1;
    app_->engine.busy = 1;
    Click(2, kPanelSingleMulti);
    EXPECT_EQ(app_->engine.multiMode, 0);
    app_->engine.busy = 0;
    Click(2, kPanelSingleMulti);
    EXPECT_EQ(app_->engine.multiMode, 1);
    EXPECT_EQ(LabelEverywhere(kPanelSingleMulti), QStringLiteral("multi"));
}

TEST_F(PanelTest, ArrowPadMovesTheSelectedSorviOnlyInTheStripPanel) {
    Engine& e = app_->engine;
    e.X2 = 100, e.X3 = 40, e.Y2 = 1, e.Y3 = 1;
    e.selected = kSelectSorvi2;
    Click(2, kPanelRight);  // multiplier 5, single mode
    EXPECT_EQ(e.X2, 105);
    EXPECT_EQ(e.X3, 40);
    Click(2, kPanelSingleMulti);  // multi: the other Sorvi moves along
    Click(2, kPanelLeft);
    EXPECT_EQ(e.X2, 100);
    EXPECT_EQ(e.X3, 35);
    Click(2, kPanelMultiplier1);  // multiplier 1
    EXPECT_EQ(app_->stepMultiplier, 1);
    e.selected = kSelectSorvi3;
    Click(2, kPanelUp);
    EXPECT_EQ(e.Y3, 2);
    EXPECT_EQ(e.Y2, 1);
    e.selected = kSelectSorvi1;  // Sorvi 1 never moves
    Click(2, kPanelRight);
    Click(2, kPanelDown);
    EXPECT_EQ(e.X2, 100);
    EXPECT_EQ(e.X3, 35);
    EXPECT_EQ(e.Y3, 2);
    // The main window's panel does nothing with the pad.
    e.selected = kSelectSorvi2;
    Click(1, kPanelRight);
    EXPECT_EQ(e.X2, 100);
    // The strip panel's zoom buttons step the strip zoom by a tenth of the multiplier.
    app_->stripZoom = 2.0f;
    Click(2, kPanelZoomOut);
    EXPECT_FLOAT_EQ(app_->stripZoom, 2.1f);
    Click(2, kPanelZoomIn);
    EXPECT_FLOAT_EQ(app_->stripZoom, 2.0f);
}

TEST_F(PanelTest, MultiplierLabelsAreRecolouredInAllPanels) {
    Click(3, kPanelMultiplier3);
    EXPECT_EQ(app_->stepMultiplier, 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(Panel(i)->Label(kPanelMultiplier3)->palette().color(QPalette::WindowText), QColor(0, 255, 0)) << i;
        EXPECT_EQ(Panel(i)->Label(kPanelMultiplier5)->palette().color(QPalette::WindowText), QColor(0, 0, 170)) << i;
    }
}

TEST_F(PanelTest, SeamMorphClearLogicAndPensReachEveryPanel) {
    Engine& e = app_->engine;
    Choose(2, kPanelSeamList, 3);
    EXPECT_EQ(e.seamIndex, 3);  // .48
    EXPECT_EQ(app_->settings.live.seamIndex, 3);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Panel(i)->Combo(kPanelSeamList)->currentIndex(), 3) << i;

    Click(1, kPanelMorph);
    EXPECT_EQ(e.morphMode, 1);
    EXPECT_EQ(LabelEverywhere(kPanelMorph), QStringLiteral("morph ON"));
    Click(1, kPanelMorph);
    EXPECT_EQ(LabelEverywhere(kPanelMorph), QStringLiteral("morph OFF"));

    Click(2, kPanelClearLogic);
    EXPECT_EQ(e.clearLogic, 1);
    EXPECT_EQ(LabelEverywhere(kPanelClearLogic), QStringLiteral("ON"));
    Click(2, kPanelClearLogic);
    EXPECT_EQ(e.clearLogic, 0);
    EXPECT_EQ(LabelEverywhere(kPanelClearLogic), QStringLiteral("OFF"));

    const struct {
        int id, kind;
    } pens[] = {
        {kPanelPenSorvi1, 1}, {kPanelPenSorvi2, 2}, {kPanelPenSorvi3, 3}, {kPanelPenEraser, 4}, {kPanelPenStandard, 0}};
    for (const auto& p : pens) {
        Click(2, p.id);
        EXPECT_EQ(e.penKind, p.kind) << p.id;
    }
    Choose(3, kPanelPenSize, 24);
    EXPECT_EQ(app_->penSize, 25);
    Choose(1, kPanelPenSoftness, 4);
    EXPECT_EQ(app_->penSoftness, 4);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(Panel(i)->Combo(kPanelPenSize)->currentText(), QStringLiteral("25"));
        EXPECT_EQ(Panel(i)->Combo(kPanelPenSoftness)->currentText(), QStringLiteral("4"));
    }
}

TEST_F(PanelTest, DistanceStepsAreLimitedAndShownInAllPanels) {
    Engine& e = app_->engine;
    app_->settings.live.compileMode = 2;  // no recompilation in between
    e.distHorz = 1.0f, e.distVert = 1.0f;
    Click(2, kPanelHorzMore);  // += 5 x 0.005
    EXPECT_FLOAT_EQ(e.distHorz, 1.025f);
    EXPECT_EQ(LabelEverywhere(kLabelHorz), QStringLiteral("1.025"));
    EXPECT_EQ(LabelEverywhere(kPanelAcceptDistances), QStringLiteral("Ready"));
    Click(2, kPanelVertLess);
    EXPECT_FLOAT_EQ(e.distVert, 0.975f);
    EXPECT_EQ(LabelEverywhere(kLabelVert), QStringLiteral("0.975"));
    e.distVert = 1.99f;
    Click(1, kPanelVertMore);
    EXPECT_FLOAT_EQ(e.distVert, 2.0f);
}

TEST_F(PanelTest, ColourTrackbarPageStepsAndReset) {
    Engine& e = app_->engine;
    app_->settings.live.compileMode = 2;
    QSlider* red = Panel(2)->Slider(kPanelRed);
    red->triggerAction(QAbstractSlider::SliderPageStepAdd);  // three times the multiplier
    EXPECT_EQ(e.colourRed, 142);
    EXPECT_EQ(SliderEverywhere(kPanelRed), 142);
    red->triggerAction(QAbstractSlider::SliderPageStepSub);
    red->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(e.colourRed, 112);
    Click(2, kPanelResetRed);
    EXPECT_EQ(e.colourRed, 127);
    EXPECT_EQ(SliderEverywhere(kPanelRed), 127);
}

TEST_F(PanelTest, BrightnessDragChangesNothingUntilReleased) {
    Engine& e = app_->engine;
    app_->settings.live.compileMode = 2;
    PanelTrackbar(*app_, 2, kPanelBrightness2, kTrackThumb, 90);
    EXPECT_EQ(e.brightness[1], 90);  // the value follows the thumb...
    EXPECT_EQ(app_->engine.pendingKind, 10);
    PanelTrackbar(*app_, 2, kPanelBrightness2, kTrackRelease, 90);  // ...and the release recomputes
    EXPECT_EQ(SliderEverywhere(kPanelBrightness2), 90);
    QSlider* s = Panel(1)->Slider(kPanelBrightness1);
    s->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(e.brightness[0], 122);
    EXPECT_EQ(SliderEverywhere(kPanelBrightness1), 122);
    Click(1, kPanelResetBrightness1);
    EXPECT_EQ(e.brightness[0], 127);
    EXPECT_EQ(SliderEverywhere(kPanelBrightness1), 127);
}

// Right means brighter and more of the colour (a lower value): a click right of the thumb steps
// the value down, one left of it steps it up, and the thumb sits right of the middle for a value
// below 127. The arrow keys keep the value, and the bar stays on it.
TEST_F(PanelTest, TrackbarsGrowBrighterAndMoreColourfulToTheRight) {
    Engine& e = app_->engine;
    app_->settings.live.compileMode = 2;
    const struct {
        int id;
        int32_t* value;
        int32_t step;
    } cases[] = {{kPanelBrightness1, &e.brightness[0], 5}, {kPanelRed, &e.colourRed, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        QSlider* s = Panel(2)->Slider(c.id);
        QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() - 2, s->height() / 2));
        EXPECT_EQ(*c.value, 127 - c.step);
        EXPECT_EQ(SliderEverywhere(c.id), 127 - c.step);
        QStyleOptionSlider option;
        option.initFrom(s);
        option.orientation = s->orientation();
        option.minimum = s->minimum();
        option.maximum = s->maximum();
        option.sliderPosition = option.sliderValue = s->value();
        option.upsideDown = s->invertedAppearance();
        const QRect thumb = s->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, s);
        EXPECT_GT(thumb.center().x(), s->width() / 2);
        QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(1, s->height() / 2));
        EXPECT_EQ(*c.value, 127);
        for (Qt::Key key : {Qt::Key_Right, Qt::Key_Left}) {
            QTest::keyClick(s, key);
            EXPECT_EQ(*c.value, 127);
            EXPECT_EQ(SliderEverywhere(c.id), 127);
        }
    }
}

// Undo throws the brightness previews away: every brightness bar then shows 128, the value in
// force (no offset), and the next step moves the picture one step from what it shows. The
// colour values stay in force and on their bars.
TEST_F(PanelTest, UndoLeavesEveryTrackbarOnTheValueInForce) {
    LoadSet();
    Engine& e = app_->engine;
    app_->settings.live.compileMode = 2;
    Panel(1)->Slider(kPanelBrightness2)->triggerAction(QAbstractSlider::SliderPageStepSub);  // 122
    Panel(1)->Slider(kPanelBrightness2)->triggerAction(QAbstractSlider::SliderPageStepSub);  // 117
    Panel(3)->Slider(kPanelRed)->triggerAction(QAbstractSlider::SliderPageStepAdd);          // 142
    EXPECT_FALSE(PlacedEqualsMaster(1));
    UndoPreviews(*app_);
    EXPECT_TRUE(PlacedEqualsMaster(1));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(e.brightness[k], 128) << k;
        EXPECT_EQ(SliderEverywhere(kPanelBrightness1 + k), 128) << k;
    }
    EXPECT_EQ(e.colourRed, 142);
    EXPECT_EQ(SliderEverywhere(kPanelRed), 142);
    Panel(2)->Slider(kPanelBrightness2)->triggerAction(QAbstractSlider::SliderPageStepSub);  // 123: +5
    EXPECT_EQ(e.brightness[1], 123);
    int checked = 0;
    for (size_t i = 0; i < e.master[1].pixels.size() && checked < 100; ++i) {
        const uint32_t m = e.master[1].pixels[i], p = e.placed[1].pixels[i];
        if ((m & 0xFF) > 250 || ((m >> 8) & 0xFF) > 250 || ((m >> 16) & 0xFF) > 250) continue;
        ASSERT_EQ(p & 0xFFFFFF, (m & 0xFFFFFF) + 0x050505) << i;
        ++checked;
    }
    EXPECT_EQ(checked, 100);
}

TEST_F(PanelTest, RotationStepsTheSelectedSorvi) {
    Engine& e = app_->engine;
    app_->settings.live.compileMode = 2;
    e.selected = kSelectSorvi2;
    Click(2, kPanelRotateRight);
    EXPECT_FLOAT_EQ(e.rotation[1], 0.5f);
    Click(2, kPanelRotateLeft);
    Click(2, kPanelRotateLeft);
    EXPECT_FLOAT_EQ(e.rotation[1], -0.5f);
    EXPECT_EQ(e.pendingKind, 13);
}

// Automatic mode: the full step of the last kind runs once, when the kind changes.
TEST_F(PanelTest, DeferredRecompileRunsOnlyWhenTheKindChanges) {
    Engine& e = app_->engine;
    app_->settings.live.compileMode = 1;
    e.selected = kSelectSorvi2;
    Click(2, kPanelRotateRight);  // rotation of Sorvi 2: nothing pending before
    EXPECT_EQ(e.lastKind, 13);
    EXPECT_EQ(e.pendingKind, 0);
    Click(2, kPanelRotateRight);
    Click(2, kPanelRotateRight);
    EXPECT_FLOAT_EQ(e.rotation[1], 1.5f);  // still previews: no fix has reset the angle
    EXPECT_EQ(e.lastKind, 13);

    e.selected = kSelectSorvi3;
    Panel(2)->Slider(kPanelBrightness1)->triggerAction(QAbstractSlider::SliderPageStepAdd);  // another kind
    EXPECT_FLOAT_EQ(e.rotation[1], 0.0f);  // the fix of Sorvi 2's rotation ran
    EXPECT_EQ(e.lastKind, 10);
    EXPECT_EQ(e.selected, kSelectSorvi3);  // the selection is restored afterwards
    EXPECT_EQ(e.brightness[0], 132);
}

TEST_F(PanelTest, DeferredRecompileNeverRunsInManualMode) {
    Engine& e = app_->engine;
    app_->settings.live.compileMode = 2;
    e.selected = kSelectSorvi2;
    Click(2, kPanelRotateRight);
    Click(2, kPanelRotateRight);
    Panel(2)->Slider(kPanelBrightness1)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_FLOAT_EQ(e.rotation[1], 1.0f);
    EXPECT_EQ(e.lastKind, 0);
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

// With a set loaded, each kind of control reaches the pictures through the engine.
TEST_F(PanelTest, StepsOfEachKindChangeThePictures) {
    LoadSet();
    Engine& e = app_->engine;
    app_->settings.live.compileMode = 2;
    PixelWords pano = e.panorama.pixels;

    // Move: Sorvi 2 five pixels right changes the panorama.
    e.selected = kSelectSorvi2;
    const int32_t x2 = e.X2;
    Click(2, kPanelRight);
    EXPECT_EQ(e.X2, x2 + 5);
    EXPECT_NE(e.panorama.pixels, pano);

    // Rotate: a preview into the placed copy, the master untouched; the fix bakes it in.
    const PixelWords master2 = e.master[1].pixels;
    Click(2, kPanelRotateRight);
    EXPECT_FALSE(PlacedEqualsMaster(1));
    EXPECT_EQ(e.master[1].pixels, master2);
    Click(2, kPanelFixRotation);
    EXPECT_NE(e.master[1].pixels, master2);
    EXPECT_FLOAT_EQ(e.rotation[1], 0.0f);

    // Brightness: the placed copy of Sorvi 3 previews the offset; the fix writes the master.
    const PixelWords master3 = e.master[2].pixels;
    Panel(1)->Slider(kPanelBrightness3)->triggerAction(QAbstractSlider::SliderPageStepSub);  // 122: +6
    EXPECT_EQ(e.brightness[2], 122);
    EXPECT_FALSE(PlacedEqualsMaster(2));
    Click(1, kPanelFixBrightness);
    EXPECT_NE(e.master[2].pixels, master3);
    EXPECT_EQ(e.brightness[2], 127);
    EXPECT_EQ(SliderEverywhere(kPanelBrightness3), 127);

    // Colour: the panorama follows the red adjustment.
    pano = e.panorama.pixels;
    Panel(3)->Slider(kPanelRed)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_NE(e.panorama.pixels, pano);

    // Seam list and morph both re-blend the panorama.
    pano = e.panorama.pixels;
    Choose(2, kPanelSeamList, 0);
    EXPECT_NE(e.panorama.pixels, pano);
    pano = e.panorama.pixels;
    Click(2, kPanelMorph);
    EXPECT_NE(e.panorama.pixels, pano);

    // Clear Logic: the full clear empties the mask.
    e.mask.pixels.assign(e.mask.pixels.size(), 0x00010080u);
    Click(2, kPanelClearMask);
    for (uint32_t w : e.mask.pixels) ASSERT_EQ(w, 0u);

    // Distances: "Stitch" previews and reads "Ready"; the fix runs the stitching.
    Click(2, kPanelVertMore);
    EXPECT_EQ(LabelEverywhere(kPanelAcceptDistances), QStringLiteral("Ready"));
    const PixelWords master1 = e.master[0].pixels;
    Click(2, kPanelStitch);
    EXPECT_EQ(LabelEverywhere(kPanelAcceptDistances), QStringLiteral("Stitch"));
    EXPECT_EQ(LabelEverywhere(kLabelVert), QStringLiteral("1.000"));
    EXPECT_NE(e.master[0].pixels, master1);

    // Normalisation preview works on the placed copies only.
    LoadSet(420);  // the band needs N > 400
    Click(2, kPanelNormalise);
    EXPECT_FALSE(PlacedEqualsMaster(0));
    Click(2, kPanelFixBrightnessNormalised);
    EXPECT_TRUE(PlacedEqualsMaster(0));
}

// Esc while the stitching runs stops it at its next step: the Sorvis, the distances and the
// panorama stay as they were, and the stitching can run again to its end.
TEST_F(PanelTest, EscStopsTheStitchingAndLeavesTheSetAsItWas) {
    LoadSet(256);
    Engine& e = app_->engine;
    Click(2, kPanelVertMore);
    const PixelWords master1 = e.master[0].pixels, placed1 = e.placed[0].pixels, pano = e.panorama.pixels;
    const float vert = e.distVert;
    // The key waits in the queue until the stitching's first step lets events run.
    QCoreApplication::postEvent(Panel(2), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    Click(2, kPanelStitch);
    EXPECT_EQ(e.master[0].pixels, master1);
    EXPECT_EQ(e.placed[0].pixels, placed1);
    EXPECT_EQ(e.panorama.pixels, pano);
    EXPECT_FLOAT_EQ(e.distVert, vert);
    EXPECT_EQ(app_->runningWork, nullptr);
    // Without Esc it runs to its end.
    Click(2, kPanelStitch);
    EXPECT_NE(e.master[0].pixels, master1);
}

// Automatic mode: rotating Sorvi 2 three times previews three times and fixes nothing; the
// next brightness change fixes the rotation once, before its own preview.
TEST_F(PanelTest, DeferredRotationFixRunsOnceWhenTheKindChanges) {
    LoadSet();
    Engine& e = app_->engine;
    app_->settings.live.compileMode = 1;
    e.lastKind = 0;
    e.selected = kSelectSorvi2;
    const PixelWords master2 = e.master[1].pixels;
    for (int i = 0; i < 3; ++i) Click(2, kPanelRotateRight);
    EXPECT_EQ(e.master[1].pixels, master2);
    EXPECT_FLOAT_EQ(e.rotation[1], 1.5f);
    Panel(2)->Slider(kPanelBrightness1)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_NE(e.master[1].pixels, master2);
    EXPECT_FLOAT_EQ(e.rotation[1], 0.0f);
    EXPECT_EQ(e.lastKind, 10);
    // Brightness again: the same kind, nothing is fixed.
    const PixelWords master1 = e.master[0].pixels;
    Panel(2)->Slider(kPanelBrightness1)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(e.master[0].pixels, master1);
    EXPECT_EQ(e.brightness[0], 137);
    // A rotation is another kind: the brightness is fixed first.
    Click(2, kPanelRotateLeft);
    EXPECT_NE(e.master[0].pixels, master1);
    EXPECT_EQ(e.brightness[0], 127);
    EXPECT_EQ(SliderEverywhere(kPanelBrightness1), 127);
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

// The viewer's panel drives the viewer's motion; "stop" acts only there.
TEST_F(PanelTest, ViewerPanelPadSetsTheMotionCommand) {
    const struct {
        int id, command;
    } cases[] = {{kPanelLeft, kViewLeft}, {kPanelRight, kViewRight},     {kPanelUp, kViewUp},
                 {kPanelDown, kViewDown}, {kPanelZoomOut, kViewZoomOut}, {kPanelZoomIn, kViewZoomIn}};
    for (const auto& c : cases) {
        Click(3, c.id);
        EXPECT_EQ(app_->viewer.command, c.command) << c.id;
    }
    Click(2, kPanelStop);  // the strip window's stop does nothing
    EXPECT_EQ(app_->viewer.command, kViewZoomIn);
    app_->viewer.moving = 1;
    Click(3, kPanelStop);
    EXPECT_EQ(app_->viewer.command, 0);
    EXPECT_EQ(app_->viewer.moving, 0);
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

TEST_F(PanelTest, TooltipsAnswerFromTheToolsPanelTexts) {
    ToolsPanel* p = Panel(2);
    EXPECT_EQ(TooltipText(*app_, p, p->Control(kPanelAcceptDistances)), QStringLiteral(" Run init stitching process"));
    EXPECT_EQ(TooltipText(*app_, p, p->Control(kPanelHorzMore)),
              QStringLiteral("[add] Horizontal \"distance\" corrections "));
    EXPECT_EQ(TooltipText(*app_, p, p->Control(kPanelClearMask)), QStringLiteral(" Full clear imposition areas"));
    // SET and the multipliers say what they do.
    for (int id : {kPanelSaveDistances, kPanelMultiplier1, kPanelMultiplier3, kPanelMultiplier5})
        EXPECT_FALSE(TooltipText(*app_, p, p->Control(id)).trimmed().isEmpty()) << id;
    EXPECT_EQ(TooltipText(*app_, p, p->Control(8800)), QString(""));  // a label without a tip
    app_->tooltipsOff = 8;
    EXPECT_TRUE(TooltipText(*app_, p, p->Control(kPanelAcceptDistances)).isNull());
}

// The sounds of the panel: PUT for a work area, MANUAL / MOUSE for Clear Logic, OK for the
// buttons that complete something, AUTO when the deferred recompilation runs.
TEST_F(PanelTest, ControlsPlayTheirSounds) {
    LoadSet();
    QStringList played;
    SetSoundObserver([&](const QString& name, bool) {
        if (!name.isEmpty()) played << name;
    });
    app_->settings.live.compileMode = 1;
    app_->engine.lastKind = 0;
    Click(2, kPanelSelectSorvi2);
    Click(2, kPanelClearLogic);
    Click(2, kPanelClearLogic);
    Click(2, kPanelFixBrightness);
    Click(2, kPanelRotateRight);  // nothing pending before: no AUTO
    Click(2, kPanelSingleMulti);
    Panel(2)->Slider(kPanelBrightness1)->triggerAction(QAbstractSlider::SliderPageStepAdd);  // rotation fixed: AUTO
    SetSoundObserver(nullptr);
    EXPECT_EQ(played, (QStringList{"put", "manual", "mouse", "ok", "mouse", "auto"}));
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

// "tr_a" keeps the present placement and distances as the start for the next set, at once.
TEST_F(PanelTest, FixingThePlacementWritesTheSettingsFile) {
    LoadSet(120);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    app_->settings.programDir = dir.path().toStdString();
    Engine& e = app_->engine;
    e.X3 = 120 / 6 + 10;  // ten pixels right of the nominal place
    e.distHorz = 1.1f;
    Click(2, kPanelSaveDistances);
    EXPECT_EQ(app_->settings.live.xPosSorvi3, 10);
    EXPECT_FLOAT_EQ(app_->settings.live.distanceHorz, 1.1f);
    QFile ini(dir.filePath(QStringLiteral("HV_ST.INI")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray bytes = ini.readAll();
    ASSERT_EQ(bytes.size(), 608);
    int32_t x3 = 0;
    float horz = 0.0f;
    std::memcpy(&x3, bytes.constData(), 4);
    std::memcpy(&horz, bytes.constData() + 12, 4);
    EXPECT_EQ(x3, 10);
    EXPECT_FLOAT_EQ(horz, 1.1f);
}

// When HV_ST.INI cannot be written, "tr_a" says so once with the file and the reason; the
// placement is kept in memory all the same.
TEST_F(PanelTest, FixingThePlacementThatCannotBeWrittenIsSaid) {
    LoadSet(120);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    app_->settings.programDir = dir.filePath(QStringLiteral("file")).toStdString();
    app_->engine.X3 = 120 / 6 + 4;
    testing::FailureBoxCatcher boxes;
    Click(2, 464);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("HV_ST.INI")));
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("Not a directory")));
    EXPECT_EQ(app_->settings.live.xPosSorvi3, 4);
}

}  // namespace
}  // namespace rr

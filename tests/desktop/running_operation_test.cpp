// A long operation as the desktop program runs it: its progress in the main window's progress
// bar, the Cancel button there and Esc stopping it, the rest of the program deaf to input while
// it runs, and the adapters that hand its stop answer to the core's callbacks of today.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>

#include "core/publish/publish.h"
#include "desktop/commands/running_operation.h"
#include "desktop/ids.h"
#include "desktop/platform/dialog_units.h"
#include "desktop/windows/main_window.h"
#include "shell_fixture.h"

namespace rr {
namespace {

using testing::ShellFixture;

// Work that reports small steps until it is told to stop; it gives up on its own after a long
// while so that a broken stop fails the test instead of hanging it.
struct EndlessWork {
    std::atomic<int> steps{0};
    std::atomic<bool> heardStop{false};
    void operator()(Progress& progress) {
        for (int k = 0; k < 20000; ++k) {
            if (!progress.Advance(0.25)) {
                heardStop = true;
                return;
            }
            ++steps;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// Cancel and Esc (in whichever window) stop the work half way; the bar says it; afterwards the
// Cancel button is gone and no operation is registered.
TEST(RunningOperation, CancelOrEscStopsTheWork) {
    enum class Way { CancelButton, EscInMainWindow, EscInAnotherWindow };
    struct Case {
        const char* name;
        Way way;
    } const cases[] = {
        {"Cancel button", Way::CancelButton},
        {"Esc in the main window", Way::EscInMainWindow},
        {"Esc in another window", Way::EscInAnotherWindow},
    };
    for (const Case& c : cases) {
        ShellFixture f;
        QWidget other;
        other.show();
        EndlessWork work;
        {
            RunningOperation op(*f.app, QStringLiteral(" Working"));
            EXPECT_EQ(f.app->operation, &op) << c.name;
            EXPECT_FALSE(f.window->CancelButton()->isHidden()) << c.name;
            // Once the work has begun.
            QTimer::singleShot(30, [&] {
                if (c.way == Way::CancelButton)
                    QTest::mouseClick(f.window->CancelButton(), Qt::LeftButton);
                else
                    QTest::keyClick(c.way == Way::EscInMainWindow ? static_cast<QWidget*>(f.window.get()) : &other,
                                    Qt::Key_Escape);
            });
            op.RunOnWorker([&](Progress& p) { work(p); });
            EXPECT_TRUE(work.heardStop) << c.name;
            EXPECT_GT(work.steps, 0) << c.name;
            EXPECT_TRUE(op.StopRequested()) << c.name;
            op.ConcludeCancelled(QStringLiteral("Work"));
        }
        EXPECT_EQ(f.app->operation, nullptr) << c.name;
        EXPECT_TRUE(f.window->CancelButton()->isHidden()) << c.name;
        const QLabel* bar = f.window->Label(kMainProgressLabel);
        EXPECT_EQ(bar->text(), QStringLiteral(" Work cancelled")) << c.name;
        EXPECT_EQ(bar->geometry(), DluRect(326, 1, 112, 8)) << c.name << ": the words show in the whole bar";
    }
}

// The bar follows the worker: its stage in words and its fraction as the bar's length, drawn in
// the room left of the Cancel button while that shows, over the whole frame once it is gone.
TEST(RunningOperation, BarFollowsTheWorkersStageAndFraction) {
    ShellFixture f;
    const QLabel* bar = f.window->Label(kMainProgressLabel);
    {
        RunningOperation op(*f.app, QStringLiteral(" Starting"));
        EXPECT_EQ(bar->text(), QStringLiteral(" Starting"));
        EXPECT_EQ(bar->width(), 0);
        op.RunOnWorker([](Progress& p) {
            p.Stage("Rendering");
            p.Advance(0.5);
        });
        EXPECT_EQ(bar->text(), QStringLiteral(" Rendering"));
        EXPECT_EQ(bar->geometry(), DluRect(326, 1, 56 * 84 / 112, 8));
        EXPECT_LE(bar->geometry().right(), f.window->CancelButton()->geometry().left());
    }
    EXPECT_EQ(bar->geometry(), DluRect(326, 1, 56, 8));
}

// While the work runs, the program takes no clicks or keys (what the work reads stays as it
// was); afterwards it does again.
TEST(RunningOperation, TheProgramIsDeafWhileItRuns) {
    ShellFixture f;
    QPushButton elsewhere(QStringLiteral("elsewhere"));
    elsewhere.show();
    int clicks = 0;
    QObject::connect(&elsewhere, &QPushButton::clicked, [&] { ++clicks; });
    {
        RunningOperation op(*f.app, QStringLiteral(" Working"));
        std::atomic<bool> release{false};
        QTimer::singleShot(10, [&] {
            QTest::mouseClick(&elsewhere, Qt::LeftButton);
            QTest::keyClick(&elsewhere, Qt::Key_Space);
            release = true;
        });
        op.RunOnWorker([&](Progress&) {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        EXPECT_FALSE(op.StopRequested());
    }
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(&elsewhere, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// What the work throws reaches the caller once the worker has ended; the operation still
// cleans up after itself.
TEST(RunningOperation, AnExceptionOfTheWorkReachesTheCaller) {
    ShellFixture f;
    bool caught = false;
    try {
        RunningOperation op(*f.app, QStringLiteral(" Working"));
        op.RunOnWorker([](Progress&) { throw std::bad_alloc(); });
    } catch (const std::bad_alloc&) {
        caught = true;
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(f.app->operation, nullptr);
    EXPECT_TRUE(f.window->CancelButton()->isHidden());
}

}  // namespace
}  // namespace rr
